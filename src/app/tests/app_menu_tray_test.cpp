// The application's own menu bar and tray, through the real window.
#include <thread>

#include "desktop_fixture.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;

// Checks both sides of the native menus: what the application shows is read over the control
// socket, while labels and reports are sent as the page sends them, through the shell's invoke.
class AppMenuTrayTest : public DesktopTest {
protected:
    // A failed request is recorded and null returned, so the test goes on. EXPECT is used because
    // ASSERT can't return from a function with a value.
    Json bar() {
        auto items = app.request({{"op", "menu-bar"}, {"label", "main"}});
        EXPECT_TRUE(items) << items.error();
        return items ? *items : Json();
    }

    Json tray() {
        auto state = app.request({{"op", "tray"}});
        EXPECT_TRUE(state) << state.error();
        return state ? *state : Json();
    }

    // An entry without a text, such as a separator, is listed as "-".
    static std::vector<std::string> texts(const Json& items) {
        std::vector<std::string> list;
        for (const auto& item : items) list.push_back(item.value("text", std::string("-")));
        return list;
    }

    // Searches submenus depth first. The result points into `items`, so with find(bar(), ...) it
    // may be used only within the same full expression, while the temporary lives.
    static const Json* find(const Json& items, const std::string& id) {
        for (const auto& item : items) {
            if (item.value("id", std::string()) == id) return &item;
            if (item.contains("items")) {
                if (const Json* found = find(item["items"], id)) return found;
            }
        }
        return nullptr;
    }

    // `args` is JavaScript source, not JSON. A rejection becomes {rejected: message} instead of a
    // failed eval, and a command without a result reads as null.
    Json invoke(const std::string& command, const std::string& args) {
        return eval("try { return await __PLINTHWICK_SHELL__.invoke('" + command + "', " + args +
                    "); } catch (e) { return {rejected: e.message}; }");
    }

    // Awaits the registration, so an event caused after this call isn't missed. Each call starts
    // with an empty `__got`.
    void listen(const std::string& event) {
        eval("window.__got = []; await __PLINTHWICK_SHELL__.listen('" + event +
             "', (e) => window.__got.push(e.payload)); return true");
    }
};

TEST_F(AppMenuTrayTest, MenuBarShowsTheDefaultsFollowsTheLabelsAndBindsItsKeys) {
    auto items = bar();
    EXPECT_EQ(texts(items), (std::vector<std::string>{"Plinthwick Office", "File", "Edit", "Vai", "View", "Account",
                                                      "Window", "Help"}));
    ASSERT_NE(find(items, "file-reload"), nullptr);
    EXPECT_EQ((*find(items, "file-reload"))["text"], "Ricarica");
    EXPECT_EQ((*find(items, "go-code-settings"))["key"], "<Primary>comma");
    EXPECT_EQ((*find(items, "inspect"))["key"], "<Primary><Alt>i");

    // Labels are trimmed, and "Account" at index 5 follows its label. Inspect takes none: the 'x'
    // sent for it is accepted but changes nothing.
    EXPECT_EQ(invoke("set_native_menu_labels", "{labels: {reload: '  Reload  ', account: 'Konto', inspect: 'x'}}"),
              Json(nullptr));
    items = bar();
    EXPECT_EQ((*find(items, "file-reload"))["text"], "Reload");
    EXPECT_EQ(texts(items)[5], "Konto");
    EXPECT_EQ((*find(items, "inspect"))["text"], "Inspect");

    auto refused = invoke("set_native_menu_labels", "{labels: {reload: null}}");
    EXPECT_EQ(refused["rejected"],
              "Argomento labels non valido per il comando set_native_menu_labels: field `reload`: invalid type: null, "
              "expected a string");
    EXPECT_EQ((*find(bar(), "file-reload"))["text"], "Reload");  // the bar in place stays
    // Each call replaces the whole set of labels: with an empty one, "Reload" from the earlier
    // call is gone and the default is back.
    EXPECT_EQ(invoke("set_native_menu_labels", "{labels: {}}"), Json(nullptr));
    EXPECT_EQ((*find(bar(), "file-reload"))["text"], "Ricarica");

    // a bound key is the item's click: it reaches the pages as "native-menu"
    listen("native-menu");
    auto taken = app.request({{"op", "press-keys"}, {"label", "main"}, {"accelerator", "<Control>2"}});
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, true);
    EXPECT_TRUE(app.wait_until("return window.__got.includes('go-board')"));
}

TEST_F(AppMenuTrayTest, TrayStartsIdleFollowsTheReportsAndPulsesWhileBusy) {
    auto state = tray();
    EXPECT_EQ(state["tooltip"], "Plinthwick Office");
    EXPECT_EQ(texts(state["items"]), (std::vector<std::string>{"Apri Plinthwick Office", "Parla con Tobbin", "-",
                                                               "Nessun progetto in corso", "-", "Esci"}));
    // The menu may have been built any number of times by now, so only the difference from here on
    // is compared.
    const auto builds = state["menuBuilds"].get<int>();

    // The names carry outer and repeated inner spaces, to show that ' Progetto   0' appears as
    // "Progetto 0".
    const std::string sixteen = "Array.from({length: 16}, (_, i) => ({id: 'p' + i, name: ' Progetto   ' + i}))";
    EXPECT_EQ(invoke("set_tray_status", "{busy: true, projects: " + sixteen + "}"), Json(nullptr));
    state = tray();
    EXPECT_EQ(state["tooltip"], "Plinthwick Office — run in corso");
    // Two items and a separator come first, then 15 projects, the row for the rest, and a
    // separator with Esci: 21 rows. The projects start at index 3, so the row for the 16 - 15 = 1
    // left over is at 3 + 15 = 18.
    ASSERT_EQ(state["items"].size(), 3u + 15u + 1u + 2u);
    EXPECT_EQ(state["items"][3], Json({{"id", "tray-project:p0"}, {"text", "Progetto 0"}}));
    EXPECT_EQ(state["items"][18]["text"], "+ altri 1");
    EXPECT_EQ(state["menuBuilds"], builds + 1);
    // the same report again changes nothing
    EXPECT_EQ(invoke("set_tray_status", "{busy: true, projects: " + sixteen + "}"), Json(nullptr));
    EXPECT_EQ(tray()["menuBuilds"], builds + 1);

    // Looks for up to about 2 seconds, since a single look may fall on frame 0 of a running pulse.
    bool pulsed = false;
    for (int attempt = 0; attempt < 40 && !pulsed; ++attempt) {
        std::this_thread::sleep_for(50ms);
        pulsed = tray()["frame"] != 0;
    }
    EXPECT_TRUE(pulsed) << "the icon did not pulse while busy";

    EXPECT_EQ(invoke("set_tray_status", "{busy: false, projects: [], labels: {empty: 'Nothing running'}}"),
              Json(nullptr));
    // Leaves a pulse that failed to stop the time to move the icon off frame 0.
    std::this_thread::sleep_for(400ms);
    state = tray();
    EXPECT_EQ(state["frame"], 0);
    EXPECT_EQ(state["tooltip"], "Plinthwick Office");
    EXPECT_EQ(state["items"][3]["text"], "Nothing running");

    // A project without a name refuses the report. Only the start of the message is compared, as
    // rfind from position 0 matches nowhere else.
    auto refused = invoke("set_tray_status", "{busy: true, projects: [{id: 'a'}]}");
    EXPECT_EQ(refused["rejected"].get<std::string>().rfind(
                  "Argomento projects non valido per il comando set_tray_status: ", 0),
              0u)
        << refused;
}

TEST_F(AppMenuTrayTest, TrayItemsBringTheMainWindowBackAndQuit) {
    listen("native-tray");
    // Closing only hides the main window: its page lives on, and with it the listener registered
    // above, which must still get the tray's event.
    ASSERT_TRUE(app.request({{"op", "close"}, {"label", "main"}}));
    ASSERT_TRUE(app.wait_for_visible("main", false));
    auto handled = app.request({{"op", "tray-menu"}, {"id", "tray-project:p 1"}});
    ASSERT_TRUE(handled);
    EXPECT_EQ(*handled, true);
    EXPECT_TRUE(app.wait_for_visible("main", true));
    EXPECT_TRUE(app.wait_until("return window.__got.includes('tray-project:p 1')"));

    // blank project ids and the disabled rows are not the tray's
    for (const char* id : {"tray-project:  ", "tray-empty", "tray-more"}) {
        EXPECT_EQ(*app.request({{"op", "tray-menu"}, {"id", id}}), false) << id;
    }
    EXPECT_EQ(*app.request({{"op", "tray-menu"}, {"id", "tray-tobbin"}}), true);

    // wait_exit gives 0 only for a normal exit; an end by a signal would read as 128 or more.
    ASSERT_TRUE(app.request({{"op", "tray-menu"}, {"id", "tray-quit"}}));
    EXPECT_EQ(app.wait_exit(30s), 0);
}

}  // namespace
}  // namespace plinthwick::testing
