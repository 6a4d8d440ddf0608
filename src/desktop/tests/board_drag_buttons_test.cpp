/*
 * Checks which windows may ask for the drag state and that the state follows real presses. The
 * label rule and the no-display case use a reader pointed at a display that does not exist. The
 * other cases start an Xvfb of their own, inject input over one connection and read the state back
 * over another. The server is a fixture member, so it is up before SetUp opens the injecting
 * connection and goes down only after TearDown has closed it.
 */
#include "desktop/board_drag_buttons.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// After the other headers: Xlib defines macros (None, Bool, Status) that
// clash with their names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// POSIX leaves this declaration to the program. It is passed on so that Xvfb runs with the test's
// own environment.
extern char** environ;

namespace plinthwick::desktop {
namespace {

constexpr const char* refused = "Trascinamento non disponibile in questa finestra";

// A display number nobody serves: the reader connects to nothing.
constexpr const char* absent_display = ":9999";

TEST(BoardDragButtons, WindowLabelRule) {
    InputStateReader no_display{absent_display};
    // The edge is the dash after "board-preview": without it the label passes as an ordinary
    // "board-" label, with it the label is refused even when nothing follows. "board-" alone
    // passes, "board" does not.
    const std::vector<std::string> allowed = {"main", "board-6f1c2a", "board-", "board-preview"};
    const std::vector<std::string> denied = {"board-preview-6f1c2a",
                                             "board-preview-",
                                             "desktop-avatar",
                                             "call-cameras",
                                             "",
                                             "Main",
                                             "main ",
                                             "board",
                                             "boards"};
    for (const std::string& label : allowed) {
        SCOPED_TRACE(label);
        const auto result = board_drag_buttons(label, no_display);
        ASSERT_TRUE(result.has_value());
        // An allowed window gets a value even with no display to read, so "nothing pressed" stays
        // distinct from the refusal below, which is an error.
        EXPECT_EQ(std::get<Json>(*result), (Json{{"pressed", false}, {"canceled", false}}));
    }
    for (const std::string& label : denied) {
        SCOPED_TRACE(label);
        const auto result = board_drag_buttons(label, no_display);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), refused);
    }
}

TEST(BoardDragButtons, WithoutDisplayBothAreFalse) {
    InputStateReader no_display{absent_display};
    EXPECT_FALSE(no_display.connected());
    const BoardDragButtons buttons = no_display.read();
    EXPECT_FALSE(buttons.pressed);
    EXPECT_FALSE(buttons.canceled);
}

// A private Xvfb for the test, so that its presses neither reach other
// tests' windows on a shared display nor see their presses.
class PrivateXServer {
public:
    PrivateXServer() {
        // The child inherits the write end because pipe() sets no close-on-exec flag, so the
        // descriptor number put in argv means the same pipe there. If pipe() fails, pid_ stays 0
        // and name_ empty, which SetUp reports.
        int display_pipe[2];
        if (::pipe(display_pipe) != 0) return;
        const std::string display_fd = std::to_string(display_pipe[1]);
        const char* argv[] = {"Xvfb",    "-displayfd", display_fd.c_str(), "-nolisten", "tcp",
                              "-screen", "0",          "320x240x24",       nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(display_pipe[1]);
        // After a failed spawn the pid is unspecified, so it goes back to 0, the value that the
        // read loop and the destructor take as no server.
        if (spawned != 0) pid_ = 0;
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        // The parent's write end is closed by now, so if Xvfb exits without writing, read()
        // returns 0 and the loop ends instead of blocking for good.
        char c = 0;
        while (pid_ != 0 && ::read(display_pipe[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(display_pipe[0]);
        // Reading "7" and a newline gives ":7". With no digits the name stays empty.
        if (!number.empty()) name_ = ":" + number;
    }
    ~PrivateXServer() {
        // kill() with pid 0 would signal the test's whole process group. For a real pid, the wait
        // after the signal reaps the server so that no zombie is left.
        if (pid_ == 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would stop and reap the same pid twice.
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// Presses the button and key through XTest from a connection of its own,
// as a user would.
class RealXServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server_.name().empty()) << "Xvfb did not start";
        injector_ = XOpenDisplay(server_.name().c_str());
        ASSERT_NE(injector_, nullptr);
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(injector_, &event_base, &error_base, &major, &minor));
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so the connection may still be
        // null here.
        if (injector_ != nullptr) XCloseDisplay(injector_);
    }

    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(injector_, number, down, CurrentTime);
        // XSync returns once the server has handled the request. Without it the event could still
        // sit in this connection's buffer while the reader asks over its own.
        XSync(injector_, False);
    }
    void escape(bool down) {
        // Keycodes depend on the server's keyboard map, so the code is looked up from the keysym.
        XTestFakeKeyEvent(injector_, XKeysymToKeycode(injector_, XK_Escape), down, CurrentTime);
        XSync(injector_, False);
    }

    PrivateXServer server_;
    Display* injector_ = nullptr;
};

TEST_F(RealXServer, ReadsPrimaryButtonAndEscape) {
    InputStateReader reader{server_.name().c_str()};
    ASSERT_TRUE(reader.connected());
    auto state = [&] { return std::get<Json>(*board_drag_buttons("main", reader)); };

    EXPECT_EQ(state(), (Json{{"pressed", false}, {"canceled", false}}));
    button(1, true);
    EXPECT_EQ(state(), (Json{{"pressed", true}, {"canceled", false}}));
    escape(true);
    EXPECT_EQ(state(), (Json{{"pressed", true}, {"canceled", true}}));
    // Releasing the button while Escape is still down shows that neither flag clears the other.
    button(1, false);
    EXPECT_EQ(state(), (Json{{"pressed", false}, {"canceled", true}}));
    escape(false);
    EXPECT_EQ(state(), (Json{{"pressed", false}, {"canceled", false}}));
}

TEST_F(RealXServer, OtherButtonsDoNotCountAsPressed) {
    InputStateReader reader{server_.name().c_str()};
    button(3, true);
    // Both other buttons are down together here, so neither of them, alone or combined, may count
    // as the primary one.
    button(2, true);
    EXPECT_FALSE(reader.read().pressed);
    button(2, false);
    button(3, false);
}

}  // namespace
}  // namespace plinthwick::desktop
