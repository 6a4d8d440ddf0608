#include "session_bus.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace plinthwick::testing {

SessionBus::SessionBus() {
    FILE* out = ::popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null", "r");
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
}

}  // namespace plinthwick::testing
