// The web UI's own desktop notifications (desktop_notify), through the real
// window, with a real notification daemon (dunst) on a private session bus.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "desktop_fixture.hpp"
#include "dunst.hpp"
#include "session_bus.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;

class DesktopNotifyTest : public DesktopTest {
protected:
    Json notify(const std::string& args) {
        return eval("return await __PLINTHWICK_SHELL__.invoke('desktop_notify', " + args + ")");
    }
    Json notify_refusal(const std::string& args) {
        return rejection("__PLINTHWICK_SHELL__.invoke('desktop_notify', " + args + ")");
    }
};

// The session bus leads nowhere: there is no notification service at all.
class DesktopNotifyNoDaemonTest : public DesktopNotifyTest {
protected:
    void SetUp() override {
        point_at_no_bus(app);
        DesktopNotifyTest::SetUp();
    }
};

class DesktopNotifyDaemonTest : public WithDunst<DesktopNotifyTest> {
protected:
    void SetUp() override {
        WithDunst::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(eval("window.opened = []; await __PLINTHWICK_SHELL__.listen('desktop-notification-open', "
                       "(e) => opened.push(e.payload)); return true"),
                  true);
    }

    bool main_visible() {
        auto windows = app.request({{"op", "windows"}});
        if (!windows) return false;
        for (const auto& window : *windows) {
            if (window["label"] == "main") return window["visible"] == true;
        }
        return false;
    }

    // Hides the main window, then clicks the one notification shown.
    void click_with_main_closed() {
        ASSERT_TRUE(app.request({{"op", "close"}, {"label", "main"}}));
        ASSERT_TRUE(app.wait_for_visible("main", false));
        ASSERT_TRUE(displayed(1));
        ASSERT_TRUE(dunst->ctl("action 0").has_value());
        ASSERT_TRUE(displayed(0));
    }
};

TEST_F(DesktopNotifyNoDaemonTest, TextsWithANulAreRefusedFirstAndPostingFailsWithItsReason) {
    struct Case {
        const char* args;
        const char* rejection;
    };
    for (const auto& [args, expected] : {
             Case{R"({title: 'a\u0000b', body: 'x\u0000', href: '/\u0000'})", "Titolo notifica non valido"},
             Case{R"({title: 'Titolo', body: 'x\u0000y', href: '/\u0000'})", "Testo notifica non valido"},
             Case{R"({title: 'Titolo', body: 'Testo', href: '/dashboard?eventRoom=\u0000'})",
                  "Destinazione notifica non valida"},
         }) {
        EXPECT_EQ(notify_refusal(args), expected) << args;
    }
    for (const auto* args : {"{title: 'Titolo', body: 'Testo'}", "{title: 'Titolo', body: 'Testo', href: null}",
                             "{title: 'Titolo', body: 'Testo', href: '/tobbin/updates'}"}) {
        auto refused = notify_refusal(args);
        ASSERT_TRUE(refused.is_string()) << args << ": " << refused;
        EXPECT_EQ(refused.get<std::string>().rfind("Notifica non inviata: ", 0), 0u) << args << ": " << refused;
        EXPECT_GT(refused.get<std::string>().size(), std::string("Notifica non inviata: ").size()) << refused;
    }
}

TEST_F(DesktopNotifyDaemonTest, PostsToTheDaemonWithoutTellingThePages) {
    EXPECT_EQ(eval("window.posted = []; await __PLINTHWICK_SHELL__.shell('notification.registerListener', "
                   "{event: 'notification', handler: __PLINTHWICK_SHELL__.createChannel(m => posted.push(m))}); "
                   "return true"),
              true);
    EXPECT_EQ(notify("{title: 'Sessione finita', body: 'Il tavolo creativo ha chiuso < & >'}"), Json(nullptr));
    ASSERT_TRUE(displayed(1));
    EXPECT_EQ(eval("return (await __PLINTHWICK_SHELL__.shell('notification.getActive')).length"), 0);

    // without an href it carries no action to invoke, and a click only dismisses it
    ASSERT_TRUE(app.request({{"op", "close"}, {"label", "main"}}));
    ASSERT_TRUE(app.wait_for_visible("main", false));
    ASSERT_TRUE(dunst->ctl("action 0").has_value());
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(dunst->displayed(), 1);
    ASSERT_TRUE(dunst->ctl("close").has_value());
    ASSERT_TRUE(displayed(0));
    EXPECT_FALSE(main_visible());
    EXPECT_EQ(eval("return {opened, posted}"), Json({{"opened", Json::array()}, {"posted", Json::array()}}));
    auto closed = dunst->history();
    ASSERT_EQ(closed.size(), 1u) << closed;
    EXPECT_EQ(closed[0]["summary"], "Sessione finita");
    EXPECT_EQ(closed[0]["body"], "Il tavolo creativo ha chiuso < & >");
    EXPECT_EQ(closed[0]["appname"], "Plinthwick Office");
}

TEST_F(DesktopNotifyDaemonTest, AClickOnAnAcceptedTargetShowsMainAndOpensIt) {
    EXPECT_EQ(notify("{title: 'Evento', body: 'Tra 5 minuti', href: '/dashboard?eventRoom=abc123'}"), Json(nullptr));
    click_with_main_closed();
    EXPECT_TRUE(app.wait_for_visible("main", true));
    ASSERT_TRUE(app.wait_until("return opened.length === 1"));
    EXPECT_EQ(eval("return opened"), Json::array({"/dashboard?eventRoom=abc123"}));

    EXPECT_EQ(notify("{title: 'Novità', body: 'Tobbin', href: '/tobbin/updates'}"), Json(nullptr));
    click_with_main_closed();
    EXPECT_TRUE(app.wait_for_visible("main", true));
    ASSERT_TRUE(app.wait_until("return opened.length === 2"));
    EXPECT_EQ(eval("return opened[1]"), "/tobbin/updates");
}

TEST_F(DesktopNotifyDaemonTest, AClickOnAnyOtherTargetDoesNothing) {
    for (const auto* href : {"/projects/p1?task=7", "/dashboard?creativeSession=s1", "/tobbin/updatesX"}) {
        EXPECT_EQ(notify(std::string("{title: 'Altro', body: 'x', href: '") + href + "'}"), Json(nullptr));
        click_with_main_closed();
        std::this_thread::sleep_for(500ms);
        EXPECT_FALSE(main_visible()) << href;
    }
    EXPECT_EQ(eval("return opened"), Json::array());
}

}  // namespace
}  // namespace plinthwick::testing
