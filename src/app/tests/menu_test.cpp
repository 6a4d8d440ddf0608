// Page menus as menu bars, the default menu and item icons, through the real windows.
#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

const std::string shell = "__PLINTHWICK_SHELL__.shell";

class MenuBarTest : public DesktopTest {
protected:
    Json call(const std::string& operation, const std::string& args, const std::string& label = "main") {
        return eval("return await " + shell + "('" + operation + "', " + args + ")", label);
    }

    // A menu bar sits above the web view, so the view starts lower in its window.
    bool waits_for_bar(const std::string& label, bool shown) {
        return app.wait_until("return ((await " + shell + "('webview.position', {label: '" + label +
                              "'})).y > 0) === " + (shown ? "true" : "false"));
    }
};

// The main window has the application's own bar; a board window has none of its own.
TEST_F(MenuBarTest, WindowMenuShowsAsTheWindowsBarAndFollowsItsMenu) {
    open_window("board-bar");
    auto rid = call("menu.new",
                    "{items: [{text: 'File', items: [{id: 'file-open', text: 'Apri'},"
                    " {id: 'file-check', text: 'Spunta', checked: false}]}, {id: 'top', text: 'Subito'}]}",
                    "board-bar");
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    ASSERT_EQ(eval("await __PLINTHWICK_SHELL__.listen('native-menu', (e) => __received.push(e.payload)); return true"),
              true);
    ASSERT_TRUE(waits_for_bar("board-bar", false));
    EXPECT_EQ(call("menu.setAsWindowMenu", "{rid: " + rid.dump() + "}", "board-bar"), Json(nullptr));
    EXPECT_TRUE(waits_for_bar("board-bar", true));
    auto inner = call("window.innerSize", "{}", "board-bar");
    auto view = call("webview.size", "{}", "board-bar");
    EXPECT_LT(view["height"].get<int>(), inner["height"].get<int>());

    // edits of the resource keep working while it is a bar
    const std::string menu = "{rid: " + rid.dump();
    EXPECT_EQ(call("menu.setText", menu + ", id: 'file-open', text: 'Apri…'}"), Json(nullptr));
    EXPECT_EQ(call("menu.setChecked", menu + ", id: 'file-check', value: true}"), Json(nullptr));
    EXPECT_EQ(call("menu.append", menu + ", items: [{text: 'Aiuto', items: [{id: 'help', text: 'Guida'}]}]}"),
              Json(nullptr));
    EXPECT_EQ(call("menu.get", menu + ", id: 'file-open'}"),
              Json::parse(R"({"id": "file-open", "text": "Apri…", "enabled": true, "kind": "item"})"));
    EXPECT_EQ(call("menu.isChecked", menu + ", id: 'file-check'}"), true);
    EXPECT_EQ(eval("return (await " + shell + "('menu.items', " + menu + "})).map((i) => i.text)"),
              (Json{"File", "Subito", "Aiuto"}));
    EXPECT_TRUE(waits_for_bar("board-bar", true));
    // a change made by the page is not a click
    EXPECT_EQ(eval("await new Promise((r) => setTimeout(r, 200)); return __received"), Json::array());

    EXPECT_EQ(rejection(shell + "('menu.setAsWindowMenu', {rid: " + rid.dump() + ", label: 'nope'})"),
              "Finestra nope non trovata.");
    EXPECT_EQ(rejection(shell + "('menu.setAsWindowMenu', {rid: 999})"), "Menu inesistente.");
    // closing the resource takes the bar away
    EXPECT_EQ(call("resources.close", "{rid: " + rid.dump() + "}"), Json(nullptr));
    EXPECT_TRUE(waits_for_bar("board-bar", false));
}

TEST_F(MenuBarTest, AppMenuShowsOnEveryWindowAndLaterOnesUnlessTheyHaveTheirOwn) {
    open_window("board-1");
    auto app_menu = call("menu.createDefault", "{}");
    ASSERT_TRUE(app_menu.is_number_unsigned()) << app_menu;
    EXPECT_EQ(call("menu.items", "{rid: " + app_menu.dump() + "}"), Json::parse(R"([
        {"text": "Modifica", "enabled": true, "kind": "submenu"},
        {"text": "Finestra", "enabled": true, "kind": "submenu"}])"));
    EXPECT_EQ(call("menu.setAsAppMenu", "{rid: " + app_menu.dump() + "}"), Json(nullptr));
    EXPECT_TRUE(waits_for_bar("main", true));
    EXPECT_TRUE(waits_for_bar("board-1", true));
    open_window("board-2");
    EXPECT_TRUE(waits_for_bar("board-2", true));

    // a window menu built by board-2 goes with board-2; main keeps the application's
    auto own = call("menu.new", "{items: [{id: 'own', text: 'Propria'}]}", "board-2");
    EXPECT_EQ(call("menu.setAsWindowMenu", "{rid: " + own.dump() + ", label: 'main'}", "board-2"), Json(nullptr));
    ASSERT_TRUE(app.request({{"op", "destroy"}, {"label", "board-2"}}));
    ASSERT_TRUE(app.wait_until("return !(await " + shell + "('window.getAllWindows')).includes('board-2')"));
    EXPECT_EQ(rejection(shell + "('menu.items', {rid: " + own.dump() + "})"), "Menu inesistente.");
    EXPECT_TRUE(waits_for_bar("main", true));

    // macOS designations: accepted, nothing to do here
    for (const char* operation : {"menu.setAsHelpMenuForNsapp", "menu.setAsWindowsMenuForNsapp"}) {
        EXPECT_EQ(call(operation, "{rid: " + app_menu.dump() + "}"), Json(nullptr)) << operation;
        EXPECT_EQ(rejection(shell + "('" + operation + "', {rid: 999})"), "Menu inesistente.") << operation;
    }

    EXPECT_EQ(call("resources.close", "{rid: " + app_menu.dump() + "}"), Json(nullptr));
    EXPECT_TRUE(waits_for_bar("board-1", false));
    EXPECT_TRUE(waits_for_bar("main", true));  // the application's own bar again
}

TEST_F(MenuBarTest, ActionItemsAndSubmenusCarryIcons) {
    auto image = call("image.new", "{rgba: Array(32 * 32 * 4).fill(200), width: 32, height: 32}");
    ASSERT_TRUE(image.is_number_unsigned()) << image;
    auto rid = call("menu.new", "{items: [{id: 'a', text: 'A', icon: " + image.dump() +
                                    "}, {id: 'c', text: 'C', checked: true}, {item: 'Copy'},"
                                    " {text: 'Sub', items: [{id: 's', text: 'S'}]}]}");
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    const std::string menu = "{rid: " + rid.dump();
    EXPECT_EQ(call("menu.get", menu + ", id: 'a'}"),
              Json::parse(R"({"id": "a", "text": "A", "enabled": true, "kind": "item", "icon": true})"));
    EXPECT_EQ(call("menu.setIcon", menu + ", id: 'a', icon: null}"), Json(nullptr));
    EXPECT_FALSE(call("menu.get", menu + ", id: 'a'}").contains("icon"));
    EXPECT_EQ(call("menu.setIcon", menu + ", id: 's', icon: " + image.dump() + "}"), Json(nullptr));
    EXPECT_EQ(call("menu.get", menu + ", id: 's'}")["icon"], true);
    // the icon is copied: the image resource may go
    EXPECT_EQ(call("resources.close", "{rid: " + image.dump() + "}"), Json(nullptr));
    EXPECT_EQ(call("menu.get", menu + ", id: 's'}")["icon"], true);
    EXPECT_EQ(call("menu.popup", menu + ", x: 10, y: 10}"), Json(nullptr));

    for (const auto& [script, expected] : std::vector<std::pair<std::string, std::string>>{
             {"menu.setIcon', " + menu + ", id: 'c', icon: null}", "Una voce con spunta non può avere un'icona."},
             {"menu.setIcon', " + menu + ", id: 'a', icon: 999}", "Immagine inesistente."},
             {"menu.setIcon', " + menu + ", id: 'zz', icon: null}", "Voce zz inesistente."},
             {"menu.new', {items: [{id: 'x', text: 'X', icon: 999}]}",
              "Menu non valido: l'icona della voce \"X\" non è un'immagine esistente"},
             {"menu.new', {items: [{id: 'x', text: 'X', checked: true, icon: " + rid.dump() + "}]}",
              "Menu non valido: l'icona della voce \"X\" non è un'immagine esistente"}}) {
        EXPECT_EQ(rejection(shell + "('" + script + ")"), expected) << script;
    }
    auto other = call("image.new", "{rgba: [1, 2, 3, 4], width: 1, height: 1}");
    EXPECT_EQ(
        rejection(shell + "('menu.new', {items: [{id: 'x', text: 'X', checked: true, icon: " + other.dump() + "}]})"),
        "Menu non valido: la voce con spunta \"X\" non può avere un'icona");
}

}  // namespace
}  // namespace plinthwick::testing
