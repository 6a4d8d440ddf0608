// Tray icons from the page API, through the real window and, where a session
// bus runs, through the StatusNotifierItem the application exports on it.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "desktop_fixture.hpp"
#include "session_bus.hpp"

namespace plinthwick::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Exercises page-created trays at three levels: the state the page API reads back, the icon files
// on disk, and the item and menu exported over D-Bus. Scripts are assembled as JavaScript text
// around this prefix and run in a page, while the bus side is read by running gdbus and searching
// its printed output. TrayTest sets the environment before the application starts, giving it a
// private bus and runtime folder; a second fixture points it at a bus address where nothing
// listens. Export on the bus is asynchronous, so those checks poll.
const std::string shell = "__PLINTHWICK_SHELL__.shell";

// The icon files of page trays (the application's own tray keeps its frames there too).
std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // With an error code, a missing folder gives an empty list instead of an exception. The order
    // of entries is unspecified, so callers compare the count or a single file.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with("plinthwick-page-tray-")) files.push_back(entry.path());
    }
    return files;
}

bool is_png(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Zero-filled, so a missing or short file compares unequal rather than reading stray bytes.
    char magic[4] = {};
    in.read(magic, 4);
    return std::string(magic, 4) == "\x89PNG";
}

// The command name of a process, empty once it has gone. The bus lists
// short-lived clients (each gdbus call is one), so the process can exit between
// the listing and this read; libstdc++'s file streams throw on that read error.
std::string process_command(const std::string& pid) {
    std::FILE* file = std::fopen(("/proc/" + pid + "/comm").c_str(), "r");
    if (!file) return "";
    char name[64] = {};
    bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    std::string command = read ? name : "";
    if (!command.empty() && command.back() == '\n') command.pop_back();
    return command;
}

// Error output is merged in and the exit status is not looked at: a failed command just yields
// text that the callers' searches do not match.
std::string command_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, count);
        ::pclose(pipe);
    }
    return output;
}

// The application on a private session bus, its runtime folder in the test's folder.
class TrayTest : public DesktopTest {
protected:
    // Constructed with the fixture object, so its address is already known when SetUp runs.
    SessionBus bus;
    fs::path runtime_dir;

    void SetUp() override {
        runtime_dir = app.dir() / "runtime";
        fs::create_directories(runtime_dir);
        // A runtime directory is expected to be accessible to its owner alone, mode 0700.
        fs::permissions(runtime_dir, fs::perms::owner_all);
        app.set_env("XDG_RUNTIME_DIR", runtime_dir.string());
        // If the daemon did not start, the variable is left as it is, and the tests that need the
        // bus skip themselves.
        if (!bus.address().empty()) app.set_env("DBUS_SESSION_BUS_ADDRESS", bus.address());
        // Must come after the lines above, because a process receives its environment when it
        // starts.
        DesktopTest::SetUp();
    }

    // `args` is JavaScript source, not JSON. With "tray.getById" and "{id: 't1'}" the script
    // becomes: return await __PLINTHWICK_SHELL__.shell('tray.getById', {id: 't1'}).
    Json call(const std::string& operation, const std::string& args, const std::string& label = "main") {
        return eval("return await " + shell + "('" + operation + "', " + args + ")", label);
    }

    // Makes a single opaque pixel and returns its resource id: 255 gives red and 0 gives black, so
    // two images can differ in content.
    Json image(int red) {
        return call("image.new", "{rgba: [" + std::to_string(red) + ", 0, 0, 255], width: 1, height: 1}");
    }

    // The one-second timeout keeps a connection that never answers from stalling the polling loops
    // for long.
    std::string gdbus(const std::string& arguments) {
        return command_output("gdbus call --timeout 1 --address '" + bus.address() + "' " + arguments);
    }

    // The unique bus names of the application's own process (WebKit's helper
    // processes have theirs too).
    std::vector<std::string> application_bus_names() {
        std::vector<std::string> found;
        auto names = gdbus(
            "--dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
            "--method org.freedesktop.DBus.ListNames");
        // Matches only unique names such as ':1.42' with their quotes; well-known names like
        // 'org.freedesktop.DBus' do not begin with a colon.
        static const std::regex unique_name("':[0-9.]+'");
        static const std::regex pid("uint32 ([0-9]+)");
        for (auto it = std::sregex_iterator(names.begin(), names.end(), unique_name); it != std::sregex_iterator();
             ++it) {
            // Strips the two quotes: ':1.42' is 7 characters long, and the 5 after the first are
            // kept.
            auto name = it->str().substr(1, it->str().size() - 2);
            auto answer = gdbus(
                "--dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                "--method org.freedesktop.DBus.GetConnectionUnixProcessID " +
                name);
            std::smatch match;
            // A client that left after the listing gives an error text without a process id and is
            // passed over.
            if (!std::regex_search(answer, match, pid)) continue;
            // Linux cuts a process's command name to 15 characters, which is exactly the length of
            // this prefix.
            if (process_command(match[1].str()).rfind("plinthwick-offi", 0) == 0) found.push_back(name);
        }
        return found;
    }

    // The properties of the tray's StatusNotifierItem; empty until it is exported.
    std::string status_notifier_item(const std::string& name, const std::string& path) {
        auto properties = gdbus("--dest " + name + " --object-path " + path +
                                " --method org.freedesktop.DBus.Properties.GetAll org.kde.StatusNotifierItem");
        // Every exported item has an Id, so its absence marks an error reply, which becomes an
        // empty string.
        return properties.find("'Id'") == std::string::npos ? "" : properties;
    }

    // The application's connection that exports the item at `path`.
    std::string item_owner(const std::string& path) {
        // The application may hold several bus connections, and only the one exporting this path
        // answers with properties. The list is fetched anew on each try, since that connection may
        // appear late.
        for (int i = 0; i < 50; ++i) {
            for (const auto& name : application_bus_names()) {
                if (!status_notifier_item(name, path).empty()) return name;
            }
            std::this_thread::sleep_for(100ms);
        }
        return "";
    }

    // Clicks the item with that label in the tray's exported menu, as a status-notifier host does.
    void click_in_tray_menu(const std::string& name, const std::string& properties, const std::string& label) {
        // Google Test's fatal assertions need a function returning void, so a failure is reported
        // here and not through a result.
        std::smatch match;
        ASSERT_TRUE(std::regex_search(properties, match, std::regex("'Menu': <objectpath '([^']+)'>"))) << properties;
        // Copied out now, because the next search overwrites `match`.
        const std::string menu_path = match[1];
        // Asks for the layout from the root item 0, at every depth (-1), with all properties (the
        // empty list).
        auto layout = gdbus("--dest " + name + " --object-path " + menu_path +
                            " --method com.canonical.dbusmenu.GetLayout 0 'int32 -1' '@as []'");
        // Finds the numeric id in front of the label: "(5, {'label': <'Apri ora'>" yields 5.
        // Excluding the closing brace keeps the match within one item's own properties. The label
        // goes into the expression unescaped, so it must hold no special characters.
        ASSERT_TRUE(std::regex_search(layout, match, std::regex("\\(([0-9]+), \\{[^}]*'label': <'" + label + "'>")))
            << layout;
        gdbus("--dest " + name + " --object-path " + menu_path + " --method com.canonical.dbusmenu.Event " +
              match[1].str() + " clicked '<0>' 0");
    }

    // Polls for at least 10 seconds before giving up, then returns the last text read even if the
    // expected one never came. Callers check again, and can print what was there.
    std::string wait_for_item_property(const std::string& name, const std::string& path, const std::string& expected) {
        std::string properties;
        for (int i = 0; i < 100; ++i) {
            properties = status_notifier_item(name, path);
            if (properties.find(expected) != std::string::npos) break;
            std::this_thread::sleep_for(100ms);
        }
        return properties;
    }
};

TEST_F(TrayTest, TrayIsBuiltReadBackChangedAndRemoved) {
    auto icons = app.dir() / "icons";
    fs::create_directories(icons);
    auto red = image(255);
    auto menu = call("menu.new", "{items: [{id: 'tray-test-open', text: 'Apri'}]}");
    // Resource ids are plain unsigned numbers, so `dump` gives text that can be pasted straight
    // into the scripts below.
    ASSERT_TRUE(red.is_number_unsigned() && menu.is_number_unsigned()) << red << menu;
    EXPECT_EQ(call("tray.new", "{id: 't1', icon: " + red.dump() + ", menu: " + menu.dump() +
                                   ", tooltip: 'Suggerimento', title: 'Titolo', tempDirPath: '" + icons.string() +
                                   "', iconAsTemplate: true, showMenuOnLeftClick: false}"),
              "t1");
    auto described = call("tray.getById", "{id: 't1'}");
    ASSERT_TRUE(described.is_object()) << described;
    auto first_icon = fs::path(described.value("iconPath", ""));
    EXPECT_EQ(first_icon.parent_path(), icons);
    EXPECT_TRUE(is_png(first_icon));
    // The file name is generated, so it is checked above and removed here. The rest is compared as
    // a whole, which also catches a field that is missing or unexpected.
    described.erase("iconPath");
    EXPECT_EQ(described, Json::parse(R"({"id": "t1", "title": "Titolo", "tooltip": "Suggerimento", "visible": true,
        "hasMenu": true, "hasIcon": true, "iconAsTemplate": true, "showMenuOnLeftClick": false,
        "tempDirPath": ")" + icons.string() +
                                     "\"}"));

    // Each setter changes one field and answers null. A null title or menu clears that field, as
    // the read-back below shows.
    for (const auto& [operation, args] :
         std::vector<std::pair<std::string, std::string>>{{"tray.setTooltip", "tooltip: 'Altro'"},
                                                          {"tray.setTitle", "title: null"},
                                                          {"tray.setVisible", "visible: false"},
                                                          {"tray.setIconAsTemplate", "asTemplate: false"},
                                                          {"tray.setShowMenuOnLeftClick", "onLeft: true"},
                                                          {"tray.setMenu", "menu: null"}}) {
        EXPECT_EQ(call(operation, "{id: 't1', " + args + "}"), Json(nullptr)) << operation;
    }
    described = call("tray.getById", "{id: 't1'}");
    EXPECT_EQ(described["tooltip"], "Altro");
    EXPECT_EQ(described["title"], Json(nullptr));
    EXPECT_EQ(described["visible"], false);
    EXPECT_EQ(described["iconAsTemplate"], false);
    EXPECT_EQ(described["showMenuOnLeftClick"], true);
    EXPECT_EQ(described["hasMenu"], false);

    // a new icon replaces the file; the image resource may go at once
    auto blue = image(0);
    EXPECT_EQ(call("tray.setIconWithAsTemplate", "{id: 't1', icon: " + blue.dump() + ", asTemplate: true}"),
              Json(nullptr));
    EXPECT_EQ(call("resources.close", "{rid: " + blue.dump() + "}"), Json(nullptr));
    // Read after the image resource was closed: the tray lives on its written file, not on the
    // resource.
    auto second_icon = fs::path(call("tray.getById", "{id: 't1'}").value("iconPath", ""));
    // A new icon gets a new path, and the old file must be gone, which leaves exactly one in the
    // folder.
    EXPECT_NE(second_icon, first_icon);
    EXPECT_EQ(files_in(icons), std::vector<fs::path>{second_icon});
    // another folder takes the icon along
    auto other = app.dir() / "other-icons";
    fs::create_directories(other);
    EXPECT_EQ(call("tray.setTempDirPath", "{id: 't1', path: '" + other.string() + "'}"), Json(nullptr));
    EXPECT_TRUE(files_in(icons).empty());
    EXPECT_EQ(files_in(other).size(), 1u);
    // A null icon deletes the file but keeps the tray.
    EXPECT_EQ(call("tray.setIcon", "{id: 't1', icon: null}"), Json(nullptr));
    EXPECT_TRUE(files_in(other).empty());
    EXPECT_EQ(call("tray.getById", "{id: 't1'}")["hasIcon"], false);
    // Puts an icon back, so that removing the tray at the end has a file to delete.
    EXPECT_EQ(call("tray.setIcon", "{id: 't1', icon: " + red.dump() + "}"), Json(nullptr));

    // Each script starts inside the quoted operation name, because the loop adds the opening
    // quote. Only the start of the answer is compared, as the last message goes on with details.
    for (const auto& [script, expected] : std::vector<std::pair<std::string, std::string>>{
             {"tray.new', {id: 't1'}", "Il tray t1 esiste già."},
             {"tray.new', {icon: 999}", "Immagine inesistente."},
             {"tray.new', {menu: 999}", "Menu inesistente."},
             {"tray.new', {tempDirPath: '/nowhere/at/all'}", "La cartella /nowhere/at/all non esiste."},
             {"tray.setIcon', {id: 't1', icon: 999}", "Immagine inesistente."},
             {"tray.setMenu', {id: 't1', menu: 999}", "Menu inesistente."},
             {"tray.setTitle', {id: 'nope', title: 'x'}", "Tray nope inesistente."},
             {"tray.setVisible', {id: 't1'}", "Argomenti non validi per tray.setVisible: "}}) {
        auto answer = rejection(shell + "('" + script + ")");
        EXPECT_EQ(answer.get<std::string>().substr(0, expected.size()), expected) << script;
    }
    // t1 was the first tray, and the four refused creations above leave the numbering alone, so
    // the generated id is tray-2.
    EXPECT_EQ(call("tray.new", "{}"), "tray-2");

    EXPECT_EQ(call("tray.removeById", "{id: 't1'}"), Json(nullptr));
    EXPECT_EQ(call("tray.getById", "{id: 't1'}"), Json(nullptr));
    // Removing a tray that is already gone is no error, unlike changing one, which is rejected
    // above.
    EXPECT_EQ(call("tray.removeById", "{id: 't1'}"), Json(nullptr));
    EXPECT_TRUE(files_in(other).empty());
}

TEST_F(TrayTest, IconsGoToAPrivateFolderAndTraysGoWithTheirWindow) {
    // The second window owns its own image, menu and tray, so destroying it can be told apart from
    // what main keeps.
    open_window("board-7");
    auto red = image(255);
    auto board_image = call("image.new", "{rgba: [0, 255, 0, 255], width: 1, height: 1}", "board-7");
    auto board_menu = call("menu.new", "{items: [{id: 'b', text: 'B'}]}", "board-7");
    EXPECT_EQ(call("tray.new", "{id: 'kept', icon: " + red.dump() + "}"), "kept");
    EXPECT_EQ(
        call("tray.new", "{id: 'board', icon: " + board_image.dump() + ", menu: " + board_menu.dump() + "}", "board-7"),
        "board");
    // No tempDirPath was given, so the files go to a default folder below the XDG_RUNTIME_DIR set
    // by the fixture.
    auto folder = runtime_dir / "com.plinthwick.office" / "tray-icons";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file-type bits and leaves the permissions, here access for the owner
    // only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(files_in(folder).size(), 2u);
    // every window sees every tray
    EXPECT_EQ(call("tray.getById", "{id: 'board'}")["hasMenu"], true);

    ASSERT_TRUE(app.request({{"op", "destroy"}, {"label", "board-7"}}));
    // Waits until the window has left the list, since its trays and resources are checked right
    // after.
    ASSERT_TRUE(app.wait_until("return !(await " + shell + "('window.getAllWindows')).includes('board-7')"));
    EXPECT_EQ(call("tray.getById", "{id: 'board'}"), Json(nullptr));
    EXPECT_NE(call("tray.getById", "{id: 'kept'}"), Json(nullptr));
    EXPECT_EQ(files_in(folder).size(), 1u);
    // The window's menu and image went with it, the tray's hold on the menu too.
    for (const auto& rid : {board_menu, board_image}) {
        // Asked from a surviving page, because the one that created them no longer exists.
        EXPECT_EQ(rejection(shell + "('resources.close', {rid: " + rid.dump() + "})"), "Risorsa inesistente.");
    }
}

TEST_F(TrayTest, GroupsOfWindowsKeepTheirTrayRights) {
    open_window("desktop-avatar");
    // The persona window may create trays, while a window outside the known groups is refused by
    // name.
    EXPECT_EQ(call("tray.new", "{id: 'avatar'}", "desktop-avatar"), "avatar");
    open_window("elsewhere");
    EXPECT_EQ(rejection(shell + "('tray.new', {id: 'x'})", "elsewhere"),
              "Operazione tray.new non consentita per la finestra elsewhere.");
    // The refusal concerns the window's rights, so it does not matter whether a menu 1 exists.
    EXPECT_EQ(rejection(shell + "('menu.setAsWindowMenu', {rid: 1})", "elsewhere"),
              "Operazione menu.setAsWindowMenu non consentita per la finestra elsewhere.");
}

TEST_F(TrayTest, TrayIsExportedOnTheSessionBusAndItsMenuClicksReachThePages) {
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    ASSERT_EQ(eval("await __PLINTHWICK_SHELL__.listen('native-menu', (e) => __received.push(e.payload)); return true"),
              true);
    auto red = image(255);
    auto menu = call("menu.new", "{items: [{id: 'tray-test-open', text: 'Apri'}]}");
    EXPECT_EQ(call("tray.new", "{id: 'bus', icon: " + red.dump() + ", menu: " + menu.dump() +
                                   ", tooltip: 'Suggerimento', title: 'Titolo'}"),
              "bus");
    // an edit shows in the tray; then the page lets its menu go and the tray keeps showing it
    EXPECT_EQ(call("menu.setText", "{rid: " + menu.dump() + ", id: 'tray-test-open', text: 'Apri ora'}"),
              Json(nullptr));
    EXPECT_EQ(call("resources.close", "{rid: " + menu.dump() + "}"), Json(nullptr));

    // The path ends in 1 because this is the first tray that a page creates in this test.
    const std::string path = "/org/ayatana/NotificationItem/plinthwick_page_tray_1";
    const auto name = item_owner(path);
    ASSERT_FALSE(name.empty());
    // The item's Title carries the tooltip, while the tray's title appears as XAyatanaLabel.
    auto properties = wait_for_item_property(name, path, "'Title': <'Suggerimento'>");
    EXPECT_NE(properties.find("'Title': <'Suggerimento'>"), std::string::npos) << properties;
    EXPECT_NE(properties.find("'XAyatanaLabel': <'Titolo'>"), std::string::npos) << properties;
    EXPECT_NE(properties.find("'Status': <'Active'>"), std::string::npos) << properties;
    auto icon = fs::path(call("tray.getById", "{id: 'bus'}").value("iconPath", ""));
    // The icon is published in two parts: for /a/b/icon.png the theme path is /a/b and the name is
    // icon, without its extension.
    EXPECT_NE(properties.find("'IconThemePath': <'" + icon.parent_path().string() + "'>"), std::string::npos)
        << properties;
    EXPECT_NE(properties.find("'IconName': <'" + icon.stem().string() + "'>"), std::string::npos) << properties;

    // Hiding the tray only turns its status to Passive. The item stays exported, so its menu can
    // still be clicked below.
    EXPECT_EQ(call("tray.setVisible", "{id: 'bus', visible: false}"), Json(nullptr));
    properties = wait_for_item_property(name, path, "'Status': <'Passive'>");
    EXPECT_NE(properties.find("'Status': <'Passive'>"), std::string::npos) << properties;

    // a click through the exported menu
    click_in_tray_menu(name, properties, "Apri ora");
    ASSERT_TRUE(app.wait_until("return __received.length >= 1"));
    // The page receives the item's id, not its text. The click was found by the edited label, so
    // the change had reached the exported menu.
    EXPECT_EQ(eval("return __received"), Json{"tray-test-open"});

    EXPECT_EQ(call("tray.removeById", "{id: 'bus'}"), Json(nullptr));
    // Waits up to about 5 seconds for the item to be withdrawn, after which its properties can no
    // longer be read.
    for (int i = 0; i < 50 && !status_notifier_item(name, path).empty(); ++i) std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(status_notifier_item(name, path).empty());
}

TEST_F(TrayTest, APredefinedItemOfATrayMenuActsOnTheWindowOfItsPage) {
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    open_window("board-5");
    // A predefined item is given without id or text: the label clicked below, "Chiudi finestra",
    // comes from the application.
    auto menu = call("menu.new", "{items: [{item: 'CloseWindow'}]}", "board-5");
    EXPECT_EQ(call("tray.new", "{id: 'closer', menu: " + menu.dump() + ", tooltip: 'Chiudi'}", "board-5"), "closer");
    const std::string path = "/org/ayatana/NotificationItem/plinthwick_page_tray_1";
    const auto name = item_owner(path);
    ASSERT_FALSE(name.empty());
    // Waiting for the tooltip to show up as Title makes sure that the properties, with the menu's
    // path among them, are filled in before the click.
    click_in_tray_menu(name, wait_for_item_property(name, path, "'Title': <'Chiudi'>"), "Chiudi finestra");
    // the window closes and its tray goes with it
    ASSERT_TRUE(app.wait_until("return !(await " + shell + "('window.getAllWindows')).includes('board-5')"));
    EXPECT_EQ(call("tray.getById", "{id: 'closer'}"), Json(nullptr));
    // An answer here shows that only the window was closed and the application still runs.
    EXPECT_EQ(call("app.name", "{}"), "Plinthwick Office");
}

// Without a session bus the indicator stays passive (or falls back to a
// status icon): trays still work.
class TrayWithoutBusTest : public DesktopTest {
protected:
    void SetUp() override {
        // Nothing creates this socket, so connecting fails. Naming it explicitly also keeps the
        // application off the desktop's own session bus.
        app.set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (app.dir() / "no-bus").string());
        DesktopTest::SetUp();
    }
};

TEST_F(TrayWithoutBusTest, TraysWorkWithoutASessionBus) {
    auto red = eval("return await " + shell + "('image.new', {rgba: [1, 2, 3, 4], width: 1, height: 1})");
    auto menu = eval("return await " + shell + "('menu.new', {items: [{id: 'x', text: 'X'}]})");
    EXPECT_EQ(eval("return await " + shell + "('tray.new', {id: 'alone', icon: " + red.dump() +
                   ", menu: " + menu.dump() + ", tooltip: 'T'})"),
              "alone");
    EXPECT_EQ(eval("return await " + shell + "('tray.setTitle', {id: 'alone', title: 'Titolo'})"), Json(nullptr));
    // The parentheses matter: without them `.title` would be read from the promise instead of the
    // tray's description.
    EXPECT_EQ(eval("return (await " + shell + "('tray.getById', {id: 'alone'})).title"), "Titolo");
    EXPECT_EQ(eval("return await " + shell + "('tray.removeById', {id: 'alone'})"), Json(nullptr));
}

}  // namespace
}  // namespace plinthwick::testing
