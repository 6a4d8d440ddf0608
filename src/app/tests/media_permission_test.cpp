// Capture requests of the pages, answered by the shell: with WebKit's stand-in
// camera and microphone, in the real window.
#include <thread>

#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;

class MediaPermissionTest : public DesktopTest {
protected:
    void SetUp() override {
        app.set_env("PLINTHWICK_TEST_MOCK_CAPTURE", "1");
        DesktopTest::SetUp();
    }

    // Starts a capture in the page; its outcome lands in window.__capture.
    void capture(const std::string& constraints) {
        eval("window.__capture = null; navigator.mediaDevices.getUserMedia(" + constraints +
             ").then((s) => { __capture = s.getTracks().map((t) => t.label); },"
             " (e) => { __capture = e.name; }); return true");
    }

    std::optional<std::string> dialog_title() {
        // Up to 20 s: a loaded machine may take long to show the prompt.
        for (int i = 0; i < 400; ++i) {
            auto dialogs = app.request({{"op", "dialogs"}});
            if (dialogs && !dialogs->empty()) return (*dialogs)[0].value("title", std::string());
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }
};

TEST_F(MediaPermissionTest, OwnPagesGetTheCameraOnceGrantedAndAreAskedBefore) {
    // before any request through the application the user is asked; refused
    capture("{audio: true}");
    auto title = dialog_title();
    ASSERT_TRUE(title) << "no prompt for the microphone";
    ASSERT_TRUE(app.request({{"op", "answer-dialog"}, {"title", *title}, {"response", "no"}}));
    ASSERT_TRUE(app.wait_until("return window.__capture !== null"));
    EXPECT_EQ(eval("return __capture"), "NotAllowedError");

    // granted through the application: no prompt
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('request_media_permission', {kind: 'camera'})"), 1);
    capture("{video: true}");
    ASSERT_TRUE(app.wait_until("return window.__capture !== null"));
    EXPECT_EQ(eval("return __capture"), Json::array({"Mock video device 1"}));
}

TEST_F(MediaPermissionTest, AFrameOfAnotherOriginIsRefused) {
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('request_media_permission', {kind: 'camera'})"), 1);
    eval(R"JS(window.__frame = null;
      window.addEventListener('message', (e) => { __frame = e.data; });
      const frame = document.createElement('iframe');
      // a sandboxed document has an origin of its own (opaque)
      frame.sandbox = 'allow-scripts';
      frame.srcdoc = '<script>navigator.mediaDevices.getUserMedia({video: true}).then(' +
        '() => parent.postMessage("granted", "*"), (e) => parent.postMessage(String(e.name), "*"))</script>';
      document.body.appendChild(frame);
      return true)JS");
    ASSERT_TRUE(app.wait_until("return window.__frame !== null"));
    EXPECT_NE(eval("return __frame"), "granted");
}

}  // namespace
}  // namespace plinthwick::testing
