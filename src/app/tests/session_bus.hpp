#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace plinthwick::testing {

// A private D-Bus session bus (dbus-daemon --session) for one test: services
// the application talks to over the session bus (a notification daemon, a
// status-notifier host) run on it and nowhere else, and none is started on
// demand. Stopped on destruction.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Empty when the daemon could not be started.
    const std::string& address() const { return address_; }

private:
    std::filesystem::path dir_;  // its configuration
    std::string address_;
    pid_t pid_ = -1;
};

}  // namespace plinthwick::testing
