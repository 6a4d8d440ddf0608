#pragma once

// A real notification daemon (dunst) for the desktop tests, on the test's
// display and private session bus, driven and read through dunstctl.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app_process.hpp"
#include "common/json.hpp"
#include "session_bus.hpp"

namespace plinthwick::testing {

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// dunst on the test's display and bus. Nothing expires while a test runs;
// the context menu picks the action titled "Rispondi"; bodies are plain
// text (no "body-markup"). The urgency shows in
// the timeout dunst gives a notification (its history keeps it, in
// microseconds): a day for low, two for critical, none for normal.
inline constexpr const char* dunst_config = R"([global]
dmenu = /bin/grep Rispondi
markup = no
[urgency_low]
timeout = 86400
[urgency_normal]
timeout = 0
[urgency_critical]
timeout = 172800
)";

inline constexpr std::int64_t low_urgency_timeout = 86400LL * 1000 * 1000;
inline constexpr std::int64_t critical_urgency_timeout = 172800LL * 1000 * 1000;

class Dunst {
public:
    Dunst(std::string bus_address, const std::filesystem::path& dir) : bus_(std::move(bus_address)) {
        auto config = dir / "dunstrc";
        std::ofstream(config) << dunst_config;
        auto log = dir / "dunst.log";
        pid_ = ::fork();
        if (pid_ == 0) {
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
            ::execlp("dunst", "dunst", "-config", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ready_ = pid_ > 0 && eventually([&] { return ctl("is-paused").has_value(); });
    }
    ~Dunst() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Dunst(const Dunst&) = delete;
    Dunst& operator=(const Dunst&) = delete;

    bool ready() const { return ready_; }

    // dunstctl's output, or none when it failed.
    std::optional<std::string> ctl(const std::string& arguments) const {
        auto command = "DBUS_SESSION_BUS_ADDRESS='" + bus_ + "' dunstctl " + arguments + " 2>/dev/null";
        FILE* out = ::popen(command.c_str(), "r");
        if (!out) return std::nullopt;
        std::string text;
        char buffer[4096];
        while (auto read = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, read);
        return ::pclose(out) == 0 ? std::optional(text) : std::nullopt;
    }

    int displayed() const {
        auto count = ctl("count displayed");
        return count ? std::stoi(*count) : -1;
    }

    // The notifications dunst closed, newest first, as {field: value}.
    Json history() const {
        Json closed = Json::array();
        auto text = ctl("history");
        if (!text) return closed;
        Json answer = Json::parse(*text);
        for (const auto& entry : answer.at("data").at(0)) {
            Json fields;
            for (const auto& [name, value] : entry.items()) fields[name] = value.at("data");
            closed.push_back(fields);
        }
        return closed;
    }

private:
    std::string bus_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Starts dunst on `bus` and points the application at that bus, before the
// application starts. Empty, or what did not start.
inline std::string start_daemon_for(AppProcess& app, const SessionBus& bus, std::optional<Dunst>& dunst) {
    if (bus.address().empty()) return "dbus-daemon did not start";
    dunst.emplace(bus.address(), app.dir());
    if (!dunst->ready()) return "dunst did not start (scripts/deps/notifications.apt)";
    app.set_env("DBUS_SESSION_BUS_ADDRESS", bus.address());
    return {};
}

// Points the application at a session bus that leads nowhere: there is no
// notification service at all.
inline void point_at_no_bus(AppProcess& app) {
    app.set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (app.dir() / "no-bus").string());
}

// `Base` (a fixture with an `app`) whose application talks to a real dunst
// on a private session bus.
template <class Base>
class WithDunst : public Base {
protected:
    SessionBus bus;
    std::optional<Dunst> dunst;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs ctest under xvfb-run)";
        auto failure = start_daemon_for(this->app, bus, dunst);
        ASSERT_TRUE(failure.empty()) << failure;
        Base::SetUp();
    }

    bool displayed(int count) {
        return eventually([&] { return dunst->displayed() == count; });
    }
};

}  // namespace plinthwick::testing
