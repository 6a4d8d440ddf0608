#include "session_bus.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plinthwick::testing {

namespace {

// The session bus's rules without its service folders: a name nobody owns
// yet is never started on demand. The standard session bus would activate
// the system's notification daemon, with its own configuration, whenever a
// call reaches the name before the test's daemon owns it.
constexpr const char* bus_config = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

SessionBus::SessionBus() {
    char folder[] = "/tmp/plinthwick-bus.XXXXXX";
    if (!::mkdtemp(folder)) return;
    dir_ = folder;
    const auto config = dir_ / "session.conf";
    std::ofstream(config) << bus_config;
    const auto command = "dbus-daemon --config-file='" + config.string() +
                         "' --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return;
    char line[512];
    std::string address;
    long pid = -1;
    if (std::fgets(line, sizeof line, out)) address = line;
    if (std::fgets(line, sizeof line, out)) pid = std::strtol(line, nullptr, 10);
    ::pclose(out);
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    if (address.empty() || pid <= 0) return;
    address_ = address;
    pid_ = static_cast<pid_t>(pid);
}

SessionBus::~SessionBus() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace plinthwick::testing
