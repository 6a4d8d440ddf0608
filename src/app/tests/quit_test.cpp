// Every way of quitting ends the agent hosts' process groups: nothing a host
// started (here a command-line tool's login) outlives the application.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "agent_host_files.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Running and not a zombie.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // No readable stat line means that the process has gone.
    if (!std::getline(stat, line)) return false;
    // The command name stands in parentheses and may itself contain a parenthesis or a space, so
    // the last ") " is the one that ends it. In "42 (a) b) S 1" the state S is two characters
    // after that match.
    auto state = line.rfind(") ");
    return state != std::string::npos && line.at(state + 2) != 'Z';
}

enum class QuitPath { Tray, Menu, Terminate };

class QuitTest : public ::testing::TestWithParam<QuitPath> {
protected:
    AppProcess app;

    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs ctest under xvfb-run)";
        use_test_agent_host(app, {{"defaultProvider", "scripted"}});
        // A login tool that never ends by itself; it says which process it is.
        const auto tool = app.dir() / ".local" / "bin" / "claude";
        // `exec` replaces the shell with sleep under the same process id, so the id written by
        // `echo $$` is that of the long-running process itself.
        write_test_file(tool, "#!/bin/sh\necho $$ > '" + tool_pid_file().string() + "'\nexec sleep 600\n");
        fs::permissions(tool, fs::perms::owner_all);
        ASSERT_TRUE(app.start()) << "the application did not start";
        ASSERT_TRUE(app.wait_for_visible("main", true));
        ASSERT_TRUE(app.wait_until("return typeof window.__PLINTHWICK_SHELL__ === 'object'"));
    }

    fs::path tool_pid_file() const { return app.dir() / "tool.pid"; }

    // Starts the login through the local host; the tool's process id.
    pid_t start_tool() {
        // The promise is not awaited: the login lasts as long as the tool, which sleeps for 600
        // seconds.
        auto started = app.eval("__PLINTHWICK_SHELL__.invoke('pi_login', {providerId: 'claude'}); return true");
        EXPECT_TRUE(started) << started.error();
        // Up to 400 tries 50 ms apart, about 20 seconds. A file that is missing or still empty
        // fails the read and is simply tried again.
        for (int i = 0; i < 400; ++i) {
            std::ifstream file(tool_pid_file());
            pid_t pid = 0;
            if (file >> pid && pid > 0 && alive(pid)) return pid;
            std::this_thread::sleep_for(50ms);
        }
        // Zero stands for failure. The test must stop on it, since `kill` with 0 would signal the
        // test's own process group.
        return 0;
    }

    void quit(QuitPath path) {
        switch (path) {
            case QuitPath::Tray:
                ASSERT_TRUE(app.request({{"op", "tray-menu"}, {"id", "tray-quit"}}));
                break;
            case QuitPath::Menu: {
                auto clicked =
                    app.request({{"op", "menu-bar-click"}, {"label", "main"}, {"text", "Esci da Plinthwick Office"}});
                ASSERT_TRUE(clicked) << clicked.error();
                break;
            }
            case QuitPath::Terminate:
                app.send_signal(SIGTERM);
                break;
        }
    }
};

TEST_P(QuitTest, LeavesNoProcessOfAnAgentHostBehind) {
    pid_t tool = start_tool();
    ASSERT_GT(tool, 0) << "the host did not start the login tool";
    quit(GetParam());
    // Zero is expected after SIGTERM as well, so the signal has to lead to an ordinary exit.
    EXPECT_EQ(app.wait_exit(20s), 0);
    // The tool gets up to 5 seconds more to disappear, as its end may be seen slightly after the
    // application's.
    for (int i = 0; i < 100 && alive(tool); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(alive(tool)) << "the host's tool " << tool << " outlived the application";
    // Cleans up after a failure, so that the sleep does not linger for the rest of its 600
    // seconds.
    if (alive(tool)) ::kill(tool, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(EveryQuitPath, QuitTest,
                         ::testing::Values(QuitPath::Tray, QuitPath::Menu, QuitPath::Terminate), [](const auto& info) {
                             // The returned text becomes the last part of the test's name, which
                             // may hold only letters, digits and underscores.
                             switch (info.param) {
                                 case QuitPath::Tray:
                                     return std::string("TrayQuit");
                                 case QuitPath::Menu:
                                     return std::string("MenuQuit");
                                 case QuitPath::Terminate:
                                     return std::string("Sigterm");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace plinthwick::testing
