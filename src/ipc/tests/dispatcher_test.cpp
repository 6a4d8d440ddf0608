/*
 * Exercises the dispatcher from outside: a test binds a body to a declared command, sends a call
 * and watches the reply. The fixture owns the table and the runtime, and a ReplyProbe collects the
 * answer from whichever thread delivers it. The cases cover name matching, the thread a body runs
 * on, refused arguments, exceptions, replies given later, and the passing of channels and raw
 * bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <latch>
#include <thread>

#include "ipc/dispatcher.hpp"

namespace plinthwick::ipc {
namespace {

using namespace std::chrono_literals;

// Collects the one reply of a call, from whichever thread gives it.
struct ReplyProbe {
    std::promise<CommandResult> promise;
    // Must stay below `promise`, since members are initialised in declaration order and this one
    // is obtained from it.
    std::future<CommandResult> future = promise.get_future();
    std::atomic<int> replies = 0;

    // The callback holds the probe's address, so the probe must stay in place and outlive the
    // call.
    Reply reply() {
        return [this](CommandResult result) {
            // Later replies are counted but not stored, so a test can assert that there was
            // exactly one; setting the promise again would throw.
            if (replies++ == 0) promise.set_value(std::move(result));
        };
    }
    // Can be used once per probe, because get() empties the future.
    CommandResult wait() {
        EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
        return future.get();
    }
};

class DispatcherTest : public ::testing::Test {
protected:
    CommandTable table = CommandTable::standard();
    TaskRuntime runtime{2};

    bool call(std::string name, Json args, ReplyProbe& probe, std::string label = "main",
              ChannelFactory channels = {}) {
        // The dispatcher lives only for this function, while the table and runtime last for the
        // whole test. An asynchronous body may therefore reply after its dispatcher is gone.
        Dispatcher dispatcher(table, runtime);
        return dispatcher.dispatch(
            Invoke{std::move(name), std::move(args), std::move(label), std::move(channels), probe.reply()});
    }
};

TEST_F(DispatcherTest, MatchesNamesExactly) {
    // Covers case, leading and trailing spaces, a bare prefix and the empty name. An unknown name
    // is reported by the return value alone, with no reply.
    for (const char* name : {"Pi_prompt", "pi_prompt ", " pi_prompt", "PI_PROMPT", "pi", "", "no_such_command"}) {
        ReplyProbe probe;
        EXPECT_FALSE(call(name, Json::object(), probe)) << '"' << name << '"';
        EXPECT_EQ(probe.replies, 0);
    }
}

TEST_F(DispatcherTest, UnboundCommandRejectsAsNotAvailableYet) {
    ReplyProbe probe;
    // A declared command counts as known even without a body, so dispatch returns true and the
    // refusal arrives through the reply.
    ASSERT_TRUE(call("pi_prompt", Json{{"input", nullptr}}, probe));
    auto result = probe.wait();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Il comando pi_prompt non è ancora disponibile.");
}

TEST_F(DispatcherTest, SyncBodyRunsInsideTheCallOnTheCallingThread) {
    std::thread::id body_thread;
    table.bind("persistent_storage_read", [&](const CommandCall& call) -> CommandResult {
        body_thread = std::this_thread::get_id();
        return Json(call.args.at("key").get<std::string>() + "@" + std::string(call.window_label));
    });
    ReplyProbe probe;
    ASSERT_TRUE(call("persistent_storage_read", Json{{"key", "k"}}, probe, "board-1"));
    // A zero wait demands that the reply is already there when dispatch returns; any longer wait
    // would hide a body that ran later.
    ASSERT_EQ(probe.future.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(std::get<Json>(*probe.wait()), "k@board-1");
    EXPECT_EQ(body_thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, SyncArgumentErrorKeepsTheBodyFromRunning) {
    bool ran = false;
    table.bind("terminal_resize", [&](const CommandCall&) -> CommandResult {
        ran = true;
        return Json();
    });
    ReplyProbe probe;
    // 70000 is a well-formed JSON number and is still expected to be turned down, before the body
    // can set `ran`.
    ASSERT_TRUE(call("terminal_resize", Json{{"id", "t"}, {"cols", 70000}, {"rows", 1}}, probe));
    EXPECT_FALSE(probe.wait());
    EXPECT_FALSE(ran);
}

TEST_F(DispatcherTest, AsyncModesRunOffTheCallingThreadAndRejectBadArgumentsLater) {
    std::atomic<bool> ran = false;
    // The body returns a hash of its thread id, as the id itself has no JSON form; the test
    // compares it with the caller's hash.
    auto body = [&](const CommandCall&) -> CommandResult {
        ran = true;
        return Json(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    };
    table.bind("terminal_open", body);  // A
    table.bind("git_snapshot", body);   // A+B
    auto caller = Json(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    for (const char* name : {"terminal_open", "git_snapshot"}) {
        ReplyProbe good;
        ASSERT_TRUE(call(name, Json{{"cols", 80}, {"rows", 24}, {"cwd", "/r"}}, good));
        auto result = good.wait();
        ASSERT_TRUE(result) << result.error();
        EXPECT_NE(std::get<Json>(*result), caller) << name;
    }
    // The successful calls above set the flag, so it must be cleared before the refused one.
    ran = false;
    ReplyProbe bad;
    ASSERT_TRUE(call("terminal_open", Json{{"cols", -1}, {"rows", 24}}, bad));
    auto result = bad.wait();
    ASSERT_FALSE(result);
    // rfind with position 0 tests for a prefix, leaving the remainder of the message free to
    // change.
    EXPECT_EQ(result.error().message.rfind("Argomento cols non valido per il comando terminal_open", 0), 0u);
    EXPECT_FALSE(ran);
}

TEST_F(DispatcherTest, WaitingCallsNeverHoldUpOneAnother) {
    // Eight blocking bodies that each wait until all eight run at once: this
    // only finishes when the blocking pool gives every one its own thread.
    std::latch all_running(8);
    table.bind("pi_wait_prompt", [&](const CommandCall&) -> CommandResult {
        all_running.arrive_and_wait();
        return Json(nullptr);
    });
    // The probes are held by pointer because their atomic and the callbacks' stored addresses rule
    // out moving them when the vector grows.
    std::vector<std::unique_ptr<ReplyProbe>> probes;
    for (int i = 0; i < 8; ++i) {
        probes.push_back(std::make_unique<ReplyProbe>());
        ASSERT_TRUE(call("pi_wait_prompt", Json{{"sessionKey", "s"}}, *probes.back()));
    }
    for (auto& probe : probes) EXPECT_TRUE(probe->wait());
}

TEST_F(DispatcherTest, ThrowingBodyAnswersOnceWithAnErrorText) {
    // The exception must not escape the dispatcher: its what() text, "boom", ends up in the error
    // reply.
    table.bind("desktop_computer_name", [](const CommandCall&) -> CommandResult { throw std::runtime_error("boom"); });
    ReplyProbe probe;
    ASSERT_TRUE(call("desktop_computer_name", Json::object(), probe));
    auto result = probe.wait();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Il comando desktop_computer_name è fallito: boom");
    EXPECT_EQ(probe.replies, 1);
}

TEST_F(DispatcherTest, ABodyThatTakesItsReplyAnswersLaterAndOnlyOnce) {
    std::promise<Reply> handed_on;
    table.bind("native_peer_ice", [&](const CommandCall& call) -> CommandResult {
        // Taking the reply moves the duty to answer to whoever holds it, and the value returned
        // below is then dropped.
        handed_on.set_value(call.take_reply());
        return Json("not sent");
    });
    ReplyProbe probe;
    ASSERT_TRUE(call("native_peer_ice", Json{{"id", "p"}, {"candidate", {{"candidate", "c"}}}}, probe));
    auto reply = handed_on.get_future().get();
    // Gives a mistaken early reply time to show up before the count is checked.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.replies, 0) << "the body's own value is not sent";
    // The answer comes from a third thread, neither the caller's nor the one that ran the body.
    std::thread([reply] { reply(Json("later")); }).join();
    EXPECT_EQ(std::get<Json>(*probe.wait()), "later");
    EXPECT_EQ(probe.replies, 1);
}

TEST_F(DispatcherTest, SystemPickerIsTheWaylandPortalsAndNoneOnX11) {
    struct Session {
        const char* wayland_display;
        const char* session_type;
        bool system_picker;
    };
    // Either variable is enough: a WAYLAND_DISPLAY, or a session type of "wayland". With both
    // unset the answer is false.
    for (const Session& session : {Session{nullptr, "x11", false}, Session{"wayland-0", nullptr, true},
                                   Session{nullptr, "wayland", true}, Session{nullptr, nullptr, false}}) {
        session.wayland_display ? setenv("WAYLAND_DISPLAY", session.wayland_display, 1) : unsetenv("WAYLAND_DISPLAY");
        session.session_type ? setenv("XDG_SESSION_TYPE", session.session_type, 1) : unsetenv("XDG_SESSION_TYPE");
        ReplyProbe probe;
        // No body is bound here, so the answer does not come from the test. The table was built
        // before the variables changed, so they must be read at the time of the call. The
        // undeclared argument is tolerated.
        ASSERT_TRUE(call("native_screen_uses_system_picker", Json{{"anything", 1}}, probe));
        EXPECT_EQ(std::get<Json>(*probe.wait()), session.system_picker)
            << (session.wayland_display ? session.wayland_display : "-") << " "
            << (session.session_type ? session.session_type : "-");
    }
    // Leaves both unset, so the last session does not carry over into later tests in this process.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
}

TEST_F(DispatcherTest, RawBytesAndChannelsReachTheBody) {
    struct RecordingChannel : Channel {
        std::uint64_t id;
        explicit RecordingChannel(std::uint64_t id) : id(id) {}
        void send(const Json&) override {}
    };
    std::uint64_t seen_id = 0;
    table.bind("native_peer_open", [&](const CommandCall& call) -> CommandResult {
        // The cast is valid because the factory passed below creates only this type. Without a
        // channel the id reads 0, which differs from the expected 42.
        seen_id = call.channel ? static_cast<RecordingChannel&>(*call.channel).id : 0;
        return RawBytes{{1, 2, 3}};
    });
    ReplyProbe probe;
    Json args = {{"id", "p"}, {"iceServers", Json::array()}, {"events", {{"__plinthwickChannel", 42}}}};
    ASSERT_TRUE(call("native_peer_open", args, probe, "main",
                     [](std::uint64_t id) { return std::make_shared<RecordingChannel>(id); }));
    // Waiting first also makes `seen_id` ready to read, as the body wrote it before its reply was
    // sent.
    auto result = probe.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<RawBytes>(*result).bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(seen_id, 42u);
}

}  // namespace
}  // namespace plinthwick::ipc
