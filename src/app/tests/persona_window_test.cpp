// The persona window "desktop-avatar" as start-up builds it, and its chat request.
#include <algorithm>

#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

// Drives the running application and checks the desktop-avatar window from both sides. Requests to
// `app` inspect or act on the native side, such as window state, pointer, work area and tray menu,
// while `eval` runs JavaScript inside a page. Listeners record what they hear in globals on
// `window`, so a later `eval` can read it; a listener must therefore be registered before the
// action it should observe. Native changes reach a page asynchronously, so the tests poll for an
// expected arrival and use a fixed pause to show that nothing more came.
bool has(const Json& list, const char* item) {
    return std::find(list.begin(), list.end(), Json(item)) != list.end();
}

TEST_F(DesktopTest, PersonaWindowFloatsAtTheBottomRightOfTheWorkArea) {
    ASSERT_TRUE(app.wait_for_visible("desktop-avatar", true));
    open_window("desktop-avatar");
    EXPECT_EQ(eval("return location.pathname", "desktop-avatar"), "/desktop-avatar");
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('window.title')", "desktop-avatar"), "Tobbin");
    auto monitor = eval("return await __PLINTHWICK_SHELL__.shell('window.primaryMonitor')", "desktop-avatar");
    ASSERT_TRUE(monitor.contains("workArea")) << monitor.dump();
    const auto& area = monitor["workArea"];

    auto facts = app.request({{"op", "window-facts"}, {"label", "desktop-avatar"}});
    ASSERT_TRUE(facts) << facts.error();
    // 144 is the window's width of 128 plus a 16-pixel margin, and 164 is its height of 148 plus
    // the same margin. On a work area starting at 0 and 1600 wide, x is 1456, so the right edge
    // falls at 1584.
    EXPECT_EQ((*facts)["x"], area["x"].get<int>() + area["width"].get<int>() - 144) << facts->dump();
    EXPECT_EQ((*facts)["y"], area["y"].get<int>() + area["height"].get<int>() - 164) << facts->dump();
    EXPECT_EQ((*facts)["width"], 128);
    EXPECT_EQ((*facts)["height"], 148);
    EXPECT_EQ((*facts)["decorated"], false);
    EXPECT_EQ((*facts)["skipTaskbar"], true);
    EXPECT_TRUE(has((*facts)["states"], "ABOVE")) << facts->dump();
    EXPECT_TRUE(has((*facts)["states"], "STICKY")) << facts->dump();
    // Xvfb runs no compositor: the window falls back to an opaque visual.
    EXPECT_EQ((*facts)["composited"], false);
    EXPECT_EQ((*facts)["visualDepth"], 24);
}

TEST_F(DesktopTest, MainAsksForThePersonaChatAndOnlyThePersonaWindowTakesTheRequest) {
    open_window("desktop-avatar");
    // Each page has its own `window`, so the two counters are separate. Awaiting `listen` makes
    // sure both pages are subscribed before the first request is sent.
    for (const char* label : {"main", "desktop-avatar"}) {
        eval(
            "window.__opened = 0; await __PLINTHWICK_SHELL__.listen('desktop-tobbin-open', () => window.__opened++);"
            "return true",
            label);
    }
    // Kept without `return await`, because the same text is passed bare to `rejection` and
    // prefixed when its value is wanted.
    const std::string take = "__PLINTHWICK_SHELL__.invoke('take_tobbin_chat_request')";
    // `scope` is pasted in as JavaScript source, so unquoted keys and single quotes are fine.
    auto open = [&](const std::string& scope, const std::string& label = "main") {
        return eval("return await __PLINTHWICK_SHELL__.invoke('open_tobbin_chat', {scope: " + scope + "})", label);
    };

    // Null means that no request is waiting.
    EXPECT_EQ(eval("return await " + take, "desktop-avatar"), nullptr);
    // Two requests go out before any is taken. Each raises its own event, hence the count of 2
    // below, but the second replaces the first: the take returns the question for p1 and the next
    // one returns null.
    EXPECT_EQ(open("{view: 'updates'}"), nullptr);
    EXPECT_EQ(open("{question: 'Che cosa manca?', projectId: 'p1'}"), nullptr);
    // The refused take must not use up the pending request, which the persona window still
    // collects below.
    EXPECT_EQ(rejection(take), "Finestra non autorizzata");
    ASSERT_TRUE(app.wait_until("return window.__opened === 2", "desktop-avatar"));
    EXPECT_EQ(eval("return await " + take, "desktop-avatar"),
              (Json{{"question", "Che cosa manca?"}, {"projectId", "p1"}}));
    EXPECT_EQ(eval("return await " + take, "desktop-avatar"), nullptr);
    // Read after the persona page has counted both events, so a zero here shows that the event is
    // not broadcast to other pages.
    EXPECT_EQ(eval("return window.__opened"), 0);

    open_window("elsewhere");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('open_tobbin_chat', {scope: {}})", "elsewhere"),
              "Finestra non autorizzata");
    // `rfind` with position 0 yields 0 only when the message starts with this text; whatever
    // follows it is left open.
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('open_tobbin_chat', {scope: {view: 'elsewhere'}})")
                  .get<std::string>()
                  .rfind("Argomento scope non valido", 0),
              0u);

    // the tray's "Parla con Tobbin" asks with an empty scope
    EXPECT_EQ(*app.request({{"op", "tray-menu"}, {"id", "tray-tobbin"}}), true);
    // An empty scope comes back as an empty object, which stays distinct from the null of no
    // request.
    EXPECT_EQ(eval("return await " + take, "desktop-avatar"), Json::object());
}

// The mascot's head follows the pointer through the shell's own reads: a
// listening page hears where the pointer is in its pixels, and only when it
// moved; the physics reads the whole frame in one call.
TEST_F(DesktopTest, PersonaPageHearsThePointerOnlyWhenItMovesAndReadsItsFrameInOneCall) {
    ASSERT_TRUE(app.wait_for_visible("desktop-avatar", true));
    open_window("desktop-avatar");
    const std::string avatar = "desktop-avatar";
    auto shell = [&](const char* operation) {
        return eval(std::string("return await __PLINTHWICK_SHELL__.shell('") + operation + "')", avatar);
    };
    auto frame = shell("window.frame");
    auto position = shell("window.outerPosition");
    EXPECT_EQ(frame["x"], position["x"]) << frame.dump();
    EXPECT_EQ(frame["y"], position["y"]) << frame.dump();
    EXPECT_EQ(frame["width"], 128);
    EXPECT_EQ(frame["height"], 148);
    EXPECT_EQ(frame["scaleFactor"], 1);
    EXPECT_EQ(frame["monitor"], shell("window.currentMonitor"));

    auto inner = shell("window.innerPosition");
    // The inner position is the origin of the page's content. Adding it turns page coordinates
    // into screen coordinates, which match pixel for pixel because the scale factor was checked to
    // be 1.
    const int left = inner["x"].get<int>(), top = inner["y"].get<int>();
    auto point_at = [&](int x, int y) {
        auto moved = app.request({{"op", "pointer"}, {"x", left + x}, {"y", top + y}});
        ASSERT_TRUE(moved) << moved.error();
    };
    auto heard = [&] { return eval("return window.__heard", avatar); };
    // The pointer is placed before the page listens, so the first entry shows that a new listener
    // learns the current position without a further move.
    point_at(10, 20);
    eval(
        "window.__heard = []; window.__stopFollowing = await __PLINTHWICK_SHELL__.listen('cursor-moved',"
        " (e) => window.__heard.push({...e.payload, from: e.windowLabel})); return true",
        avatar);
    ASSERT_TRUE(app.wait_until("return window.__heard.length === 1", avatar)) << heard().dump();
    EXPECT_EQ(heard()[0], (Json{{"x", 10}, {"y", 20}, {"from", "native"}}));
    // A negative x lies left of the window: the page must hear of the pointer outside its own area
    // too.
    point_at(-300, 45);
    ASSERT_TRUE(app.wait_until("return window.__heard.length === 2", avatar)) << heard().dump();
    EXPECT_EQ(heard()[1], (Json{{"x", -300}, {"y", 45}, {"from", "native"}}));

    // A still pointer, and a pointer that moves once the page stopped listening, tell it nothing.
    const std::string pause = "await new Promise((done) => setTimeout(done, 700)); return window.__heard.length";
    EXPECT_EQ(eval(pause, avatar), 2);
    eval("window.__stopFollowing(); return true", avatar);
    point_at(60, 70);
    EXPECT_EQ(eval(pause, avatar), 2);
}

// The physics reads its window's frame only when the shell says the work area may have changed: a
// window manager's new _NET_WORKAREA tells every listening page, and a page no longer listening hears nothing.
TEST_F(DesktopTest, PersonaPageHearsOfAChangedWorkArea) {
    ASSERT_TRUE(app.wait_for_visible("desktop-avatar", true));
    open_window("desktop-avatar");
    const std::string avatar = "desktop-avatar";
    eval(
        "window.__changes = []; window.__stopWatching = await __PLINTHWICK_SHELL__.listen('work-area-changed',"
        " (e) => window.__changes.push(e.windowLabel)); return true",
        avatar);
    auto set_area = [&](int height) {
        auto set = app.request({{"op", "root-work-area"}, {"x", 0}, {"y", 0}, {"width", 1600}, {"height", height}});
        ASSERT_TRUE(set) << set.error();
    };
    set_area(960);
    // At least one, because a single change may be announced more than once.
    ASSERT_TRUE(app.wait_until("return window.__changes.length >= 1", avatar))
        << eval("return window.__changes", avatar);
    EXPECT_EQ(eval("return window.__changes[0]", avatar), "native");

    const std::string pause = "await new Promise((done) => setTimeout(done, 700)); return window.__changes.length";
    // The count after a quiet pause is the baseline, so late repeats of the first change are not
    // mistaken for an effect of the second.
    const auto heard = eval(pause, avatar);
    eval("window.__stopWatching(); return true", avatar);
    // 1000 differs from 960, so this is a real change that a listening page would be told of.
    set_area(1000);
    EXPECT_EQ(eval(pause, avatar), heard);
}

}  // namespace
}  // namespace plinthwick::testing
