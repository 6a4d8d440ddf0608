// The subsystems as the application wires them: the real command bodies, the
// real agent host under Node.js and the real call engine, driven from a page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "agent_host_files.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new fixture object for each test, so every test drives its own application
// process.
class WiringTest : public ::testing::Test {
protected:
    AppProcess app;

    // A skip or a fatal assertion in here keeps the test body from running, so the bodies can rely
    // on a started application with a usable main page.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs ctest under xvfb-run)";
        // The agent host: this machine's Node.js and the built-in scripted provider.
        use_test_agent_host(
            app, {{"defaultProvider", "scripted"},
                  {"scripted",
                   {{"turns", Json::array({{{"match", "colore"}, {"steps", Json::array({{{"say", "Blu."}}})}}})}}}});
        // The agent host settings are put in place before this start, so the process finds them
        // when it comes up.
        ASSERT_TRUE(app.start()) << "the application did not start";
        ASSERT_TRUE(app.wait_for_visible("main", true));
        // A visible window does not prove that the page's scripts can reach the shell object.
        // Without this wait the first call could fail on an undefined name.
        ASSERT_TRUE(app.wait_until("return typeof window.__PLINTHWICK_SHELL__ === 'object'"));
    }

    // Runs a script in the window named by label. A failed script is recorded with EXPECT, since
    // ASSERT cannot be used in a function that returns a value, and the caller gets JSON null. A
    // comparison with null may then pass, but the test has already failed.
    Json eval(const std::string& script, const std::string& label = "main") {
        auto answer = app.eval(script, label);
        EXPECT_TRUE(answer) << script << ": " << answer.error();
        return answer ? *answer : Json();
    }

    // Takes a bare call expression and returns the text it was rejected with: the message of an
    // Error, or the thrown value as it is. A call that succeeds gives 'resolved', which then fails
    // the comparison with the expected text.
    Json rejection(const std::string& call, const std::string& label = "main") {
        return eval(
            "try { await " + call + "; return 'resolved'; } catch (e) { return e instanceof Error ? e.message : e; }",
            label);
    }
};

TEST_F(WiringTest, AStoreWriteInOneWindowIsSeenInAnother) {
    ASSERT_EQ(
        eval("return await __PLINTHWICK_SHELL__.shell('webview.create', {label: 'board-1', url: '/board-window'})"),
        Json(nullptr));
    ASSERT_TRUE(app.wait_until("return typeof window.__PLINTHWICK_SHELL__ === 'object'", "board-1"));
    // The listener is awaited before main writes, so the change event cannot slip past unheard.
    ASSERT_EQ(eval("await __PLINTHWICK_SHELL__.listen('persistent-storage-changed', (e) => __received.push(e.payload));"
                   "return true",
                   "board-1"),
              true);

    eval("return await __PLINTHWICK_SHELL__.invoke('persistent_storage_write', {key: 'theme', value: 'dark'})");

    ASSERT_TRUE(app.wait_until("return __received.length >= 1", "board-1"));
    // Comparing the whole array also shows that one write produced one event, with the first
    // revision number.
    EXPECT_EQ(eval("return __received", "board-1"), (Json{{{"key", "theme"}, {"value", "dark"}, {"revision", 1}}}));
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('persistent_storage_read', {key: 'theme'})", "board-1"),
              "dark");
}

TEST_F(WiringTest, DesktopCommandsAnswerFromTheirBodies) {
    const auto folder = app.dir().string();
    // Each entry pairs a name with a path, and the answer lists names. Only 'here' points to an
    // existing absolute folder: 'gone' does not exist and 'relative' is not absolute.
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('available_project_directories', {paths: "
                   "[['here', '" +
                   folder + "'], ['gone', '" + folder + "/missing'], ['relative', 'data']]})"),
              (Json{"here"}));
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('open_external_url', {url: 'file:///etc/hostname'})"),
              "URL non consentito");
    auto name = eval("return await __PLINTHWICK_SHELL__.invoke('desktop_computer_name')");
    // The name depends on the machine running the test, so only its type and that it is not empty
    // are checked.
    EXPECT_TRUE(name.is_string() && !name.get<std::string>().empty()) << name;
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('board_drag_buttons')"),
              (Json{{"pressed", false}, {"canceled", false}}));
}

TEST_F(WiringTest, MediaPermissionsAnswerThisComputersStatus) {
    auto codes = eval("return await __PLINTHWICK_SHELL__.invoke('media_permission_status')");
    ASSERT_TRUE(codes.is_array() && codes.size() == 3u) << codes;
    EXPECT_EQ(codes[2], 1) << "screen capture needs no permission on X11";
    // The first two codes vary with the machine, so either 0 or 1 passes. Index 1 is the camera,
    // as the request below must return the same code.
    for (int kind = 0; kind < 2; ++kind) EXPECT_TRUE(codes[kind] == 0 || codes[kind] == 1) << codes;
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('request_media_permission', {kind: 'camera'})"), codes[1]);
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('request_media_permission', {kind: 'screen'})"), 1);
    // Read after both requests, since they are what the flags record. The screen flag must be
    // true, while the camera flag follows the status: code 1 expects true, code 0 expects false or
    // no entry.
    std::ifstream consent(app.product_dir() / "media-consent.json");
    Json flags = Json::parse(consent, nullptr, false);
    EXPECT_EQ(flags.value("PlinthwickScreenPermissionRequested", false), true) << flags;
    EXPECT_EQ(flags.value("PlinthwickWebCameraConsent", false), codes[1] == 1) << flags;
}

TEST_F(WiringTest, APromptReachesTheAgentHostAndItsEventsReachThePage) {
    ASSERT_EQ(eval("await __PLINTHWICK_SHELL__.listen('pi-event', (e) => __received.push(e.payload)); return true"),
              true);
    // The message contains 'colore', the match word of the scripted turn in SetUp, so the reply is
    // always 'Blu.'.
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('pi_prompt', "
                   "{input: {sessionKey: 'desk-1', message: 'che colore?'}})"),
              (Json{{"ok", true}, {"text", "Blu."}}));
    ASSERT_TRUE(app.wait_until("return __received.some((p) => p.type === 'done')"));
    // every() is true for an empty list, but the wait above guarantees at least one event.
    EXPECT_EQ(eval("return __received.every((p) => p.sessionKey === 'desk-1')"), true);
    // Other event types are filtered out, so this checks that there is one start and one final, in
    // that order.
    EXPECT_EQ(eval("return __received.map((p) => p.type).filter((t) => t === 'start' || t === 'final')"),
              (Json{"start", "final"}));
    // A session with no run in progress: the host answers, the page gets it.
    auto waited = app.eval("return await __PLINTHWICK_SHELL__.invoke('pi_wait_prompt', {sessionKey: 'desk-1'})");
    EXPECT_TRUE(waited) << waited.error();
}

// Two peers of the page's own engine, negotiated through the page: the peer
// events travel through the channels the page created.
TEST_F(WiringTest, NativePeersReportTheirConnectionAndChatThroughPageChannels) {
    // The data channel is opened on 'a' before the offer so that the offer describes it. The
    // script hands over no candidates separately, so offer and answer are made with gather on. The
    // event lists hang on window because later scripts read them.
    const std::string script = R"JS(
      const shell = __PLINTHWICK_SHELL__;
      window.__peer = { a: [], b: [] };
      const a = shell.createChannel((m) => __peer.a.push(m));
      const b = shell.createChannel((m) => __peer.b.push(m));
      await shell.invoke('native_peer_open', {id: 'a', iceServers: [], dataOnly: true, events: a});
      await shell.invoke('native_peer_open', {id: 'b', iceServers: [], dataOnly: true, events: b});
      await shell.invoke('native_peer_data', {id: 'a', operation: 'open'});
      const offer = await shell.invoke('native_peer_sdp', {id: 'a', operation: 'offer', gather: true});
      await shell.invoke('native_peer_sdp', {id: 'b', operation: 'remote', sdp: offer, gather: false});
      const answer = await shell.invoke('native_peer_sdp', {id: 'b', operation: 'answer', gather: true});
      await shell.invoke('native_peer_sdp', {id: 'a', operation: 'remote', sdp: answer, gather: false});
      return [offer.type, answer.type];
    )JS";
    EXPECT_EQ(eval(script), (Json{"offer", "answer"}));
    // Peer 'a' is still open, so a second open under its id must be refused.
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('native_peer_open', "
                        "{id: 'a', iceServers: [], events: __PLINTHWICK_SHELL__.createChannel(() => {})})"),
              "native-peer-exists");

    // Events pile up in the list, so the script looks for a connected state anywhere in it, not
    // just in the last entry.
    const auto connected = [](const char* peer) {
        return std::string("return __peer.") + peer +
               ".some((m) => m.type === 'connection' && m.state === 'connected')";
    };
    ASSERT_TRUE(app.wait_until(connected("a"))) << eval("return __peer.a");
    ASSERT_TRUE(app.wait_until(connected("b"))) << eval("return __peer.b");
    // A connected peer may not have its data channel open yet, and the send below needs it open.
    ASSERT_TRUE(app.wait_until("return __peer.a.some((m) => m.type === 'dataState' && m.state === 'open')"));
    EXPECT_EQ(
        eval(
            "return await __PLINTHWICK_SHELL__.invoke('native_peer_data', {id: 'a', operation: 'send', text: 'ciao'})"),
        Json(nullptr));
    ASSERT_TRUE(app.wait_until("return __peer.b.some((m) => m.type === 'dataMessage' && m.text === 'ciao')"))
        << eval("return __peer.b");

    // A reload of "main" closes every native call.
    ASSERT_TRUE(app.request({{"op", "menu"}, {"id", "file-reload"}}));
    // The old page also has readyState 'complete', so that alone would pass too early. The missing
    // __peer, set by the script above, shows that a new document has replaced it.
    ASSERT_TRUE(app.wait_until("return typeof window.__peer === 'undefined' && document.readyState === 'complete'"));
    // The id that was refused as a duplicate before the reload now has no open peer behind it.
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('native_peer_sdp', {id: 'a', operation: 'offer', gather: false})"),
              "native-peer-closed");
}

}  // namespace
}  // namespace plinthwick::testing
