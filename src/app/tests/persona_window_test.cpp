// The persona window "desktop-avatar" as start-up builds it, and its chat request.
#include <algorithm>

#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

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
    for (const char* label : {"main", "desktop-avatar"}) {
        eval(
            "window.__opened = 0; await __PLINTHWICK_SHELL__.listen('desktop-tobbin-open', () => window.__opened++);"
            "return true",
            label);
    }
    const std::string take = "__PLINTHWICK_SHELL__.invoke('take_tobbin_chat_request')";
    auto open = [&](const std::string& scope, const std::string& label = "main") {
        return eval("return await __PLINTHWICK_SHELL__.invoke('open_tobbin_chat', {scope: " + scope + "})", label);
    };

    EXPECT_EQ(eval("return await " + take, "desktop-avatar"), nullptr);
    EXPECT_EQ(open("{view: 'updates'}"), nullptr);
    EXPECT_EQ(open("{question: 'Che cosa manca?', projectId: 'p1'}"), nullptr);
    EXPECT_EQ(rejection(take), "Finestra non autorizzata");
    ASSERT_TRUE(app.wait_until("return window.__opened === 2", "desktop-avatar"));
    EXPECT_EQ(eval("return await " + take, "desktop-avatar"),
              (Json{{"question", "Che cosa manca?"}, {"projectId", "p1"}}));
    EXPECT_EQ(eval("return await " + take, "desktop-avatar"), nullptr);
    EXPECT_EQ(eval("return window.__opened"), 0);

    open_window("elsewhere");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('open_tobbin_chat', {scope: {}})", "elsewhere"),
              "Finestra non autorizzata");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('open_tobbin_chat', {scope: {view: 'elsewhere'}})")
                  .get<std::string>()
                  .rfind("Argomento scope non valido", 0),
              0u);

    // the tray's "Parla con Tobbin" asks with an empty scope
    EXPECT_EQ(*app.request({{"op", "tray-menu"}, {"id", "tray-tobbin"}}), true);
    EXPECT_EQ(eval("return await " + take, "desktop-avatar"), Json::object());
}

}  // namespace
}  // namespace plinthwick::testing
