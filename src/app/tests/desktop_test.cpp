// The real application window under X (Xvfb in CI), serving the fixture page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/event_sink.hpp"
#include "desktop_fixture.hpp"
#include "store/persistent_storage.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(DesktopTest, MainWindowLoadsTheEmbeddedPageWithThePageApi) {
    EXPECT_EQ(eval("return location.href"), "plinthwick://app/index.html");
    EXPECT_EQ(eval("return document.title"), "Plinthwick fixture");
    EXPECT_EQ(eval("return window.__PLINTHWICK_SHELL__.label"), "main");
    EXPECT_EQ(eval("return (await fetch('/assets/fixture.js')).headers.get('content-type')"), "text/javascript");
    // every client-side route loads the single page
    EXPECT_EQ(eval("return (await (await fetch('/desktop-avatar')).text()).includes('Plinthwick fixture page')"), true);
}

// Callers branch on the code beside the text, never on its wording.
TEST_F(DesktopTest, RejectionsCarryAStableCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"invoke('Pi_prompt', {input: 1})", "unknown-command"},
        {"invoke('install_desktop_update', {url: 'none'})", "failed"},
        {"invoke('persistent_storage_read', {})", "invalid-arguments"},
        {"invoke('persistent_storage_compare_write', {key: 'never', expected: 'old', value: 'w'})", "store-conflict"},
        {"shell('no.such.operation', {})", "unknown-command"},
    };
    for (const auto& [call, code] : cases) {
        EXPECT_EQ(eval(std::string("try { await __PLINTHWICK_SHELL__.") + call +
                       "; return 'resolved'; } catch (e) { return e instanceof Error ? e.code : 'not an Error'; }"),
                  code)
            << call;
    }
}

TEST_F(DesktopTest, PageCallsCommandsAndGetsAnswersOrRejectionTexts) {
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('persistent_storage_write', {key: 'k', value: 'v'})"),
              (Json{{"key", "k"}, {"value", "v"}, {"revision", 1}}));
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('persistent_storage_read', {key: 'k'})"), "v");
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('native_screen_uses_system_picker')"), false);
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('Pi_prompt', {input: 1})"), "Comando Pi_prompt non trovato.");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('install_desktop_update', {url: 'none'})"),
              "URL di aggiornamento non consentito");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('persistent_storage_read', {})"),
              "Il comando persistent_storage_read richiede l'argomento key.");
    EXPECT_EQ(
        rejection(
            "__PLINTHWICK_SHELL__.invoke('persistent_storage_compare_write', {key: 'k', expected: 'old', value: 'w'})"),
        "Il dato è stato aggiornato da un'altra finestra. Riapri la vista prima di salvarlo.");
    // an asynchronous command rejects its bad arguments after the call has returned
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.invoke('terminal_open', {cols: 70000, rows: 24})")
                  .get<std::string>()
                  .rfind("Argomento cols non valido per il comando terminal_open", 0),
              0u);
}

TEST_F(DesktopTest, TerminalOutputReachesThePageThatTypedIntoIt) {
    ASSERT_EQ(
        eval("window.__terminal = '';"
             "await __PLINTHWICK_SHELL__.listen('terminal-data', (e) => { __terminal += atob(e.payload.bytes); });"
             "window.__terminalId = await __PLINTHWICK_SHELL__.invoke('terminal_open', {cols: 80, rows: 24});"
             "await __PLINTHWICK_SHELL__.invoke('terminal_write', {id: __terminalId, data: 'echo $((6*7))x\\r'});"
             "return true"),
        true);
    EXPECT_TRUE(app.wait_until("return __terminal.includes('42x')", "main"));
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('terminal_close', {id: __terminalId})"), nullptr);
}

TEST_F(DesktopTest, EventsReachEveryListeningWindow) {
    open_window("board-1");
    const std::string subscribe =
        "await __PLINTHWICK_SHELL__.listen('persistent-storage-changed', (e) => __received.push(e));"
        "await __PLINTHWICK_SHELL__.listen('hello', (e) => __received.push(e)); return true";
    ASSERT_EQ(eval(subscribe, "main"), true);
    ASSERT_EQ(eval(subscribe, "board-1"), true);

    eval("return await __PLINTHWICK_SHELL__.invoke('persistent_storage_write', {key: 'shared', value: '1'})");
    eval("return await __PLINTHWICK_SHELL__.emit('hello', {n: 1})", "board-1");
    eval("return await __PLINTHWICK_SHELL__.emitTo('board-1', 'hello', {n: 2})");
    ASSERT_TRUE(app.request({{"op", "emit"}, {"event", "hello"}, {"payload", "native"}}));

    const Json change = {{"event", "persistent-storage-changed"},
                         {"payload", {{"key", "shared"}, {"value", "1"}, {"revision", 1}}},
                         {"windowLabel", "native"}};
    const Json from_board = {{"event", "hello"}, {"payload", {{"n", 1}}}, {"windowLabel", "board-1"}};
    const Json to_board = {{"event", "hello"}, {"payload", {{"n", 2}}}, {"windowLabel", "main"}};
    const Json native = {{"event", "hello"}, {"payload", "native"}, {"windowLabel", "native"}};
    ASSERT_TRUE(app.wait_until("return __received.length >= 3", "main"));
    ASSERT_TRUE(app.wait_until("return __received.length >= 4", "board-1"));
    EXPECT_EQ(eval("return __received", "main"), (Json{change, from_board, native}));
    EXPECT_EQ(eval("return __received", "board-1"), (Json{change, from_board, to_board, native}));

    // after unsubscribing nothing more arrives
    eval(
        "__received = []; const off = await __PLINTHWICK_SHELL__.listen('late', (e) => __received.push(e)); off();"
        "await __PLINTHWICK_SHELL__.emit('late', 1); await __PLINTHWICK_SHELL__.emit('hello', 2);"
        "return true");
    ASSERT_TRUE(app.wait_until("return __received.length >= 1", "main"));
    EXPECT_EQ(eval("return __received.map((e) => e.event)", "main"), (Json{"hello"}));
}

TEST_F(DesktopTest, ClosingHidesTheMainWindowAndASecondLaunchRestoresItAndExits) {
    eval(
        "window.__closed = 0; window.addEventListener('plinthwick-main-window-closed', () => window.__closed++);"
        "return true");
    ASSERT_TRUE(app.request({{"op", "close"}, {"label", "main"}}));
    ASSERT_TRUE(app.wait_for_visible("main", false));
    // the page lives on while hidden, and heard of the close (to end its calls)
    EXPECT_EQ(eval("return window.__PLINTHWICK_SHELL__.label"), "main");
    ASSERT_TRUE(app.wait_until("return window.__closed === 1", "main"));

    EXPECT_EQ(app.launch_again(20s), 0);
    EXPECT_TRUE(app.wait_for_visible("main", true));

    // with the main window gone, a second launch builds it again
    ASSERT_TRUE(app.request({{"op", "destroy"}, {"label", "main"}}));
    EXPECT_EQ(app.launch_again(20s), 0);
    EXPECT_TRUE(app.wait_for_visible("main", true));
}

TEST_F(DesktopTest, ShellOperationsFollowTheWindowGroup) {
    open_window("desktop-avatar");
    open_window("elsewhere");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('window.close')", "desktop-avatar"),
              "Operazione window.close non consentita per la finestra desktop-avatar.");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('dialog.open')", "desktop-avatar"),
              "Operazione dialog.open non consentita per la finestra desktop-avatar.");
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('window.setMaxSize', {width: 500, height: 400})",
                   "desktop-avatar"),
              Json(nullptr));
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('window.setMaxSize', {width: 500, height: 400})"),
              "Operazione window.setMaxSize non consentita per la finestra main.");
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('window.title')"), "Plinthwick Office");
    // outside both groups: no shell operation, but the application's commands
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('window.show')", "elsewhere"),
              "Operazione window.show non consentita per la finestra elsewhere.");
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('persistent_storage_read', {key: 'none'})", "elsewhere"),
              Json(nullptr));
    EXPECT_EQ(
        rejection("__PLINTHWICK_SHELL__.shell('webview.create', {label: 'board-2', url: 'https://example.com/'})"),
        "Indirizzo non consentito per una finestra: \"https://example.com/\"");
}

TEST_F(DesktopTest, PageBuildsPopsUpAndClosesANativeMenu) {
    const std::string build =
        "return await __PLINTHWICK_SHELL__.shell('menu.new', {items: ["
        "{id: 'native-context:t:1:context:0', text: 'Apri'}, {item: 'Separator'}, {item: 'Copy', text: 'Copia'},"
        "{text: 'Altro', items: [{id: 'native-context:t:1:context:3:0', text: 'Dentro'}]}]})";
    auto rid = eval(build);
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('menu.popup', {rid: " + rid.dump() + ", x: 20, y: 30})"),
              Json(nullptr));
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('resources.close', {rid: " + rid.dump() + "})"),
              Json(nullptr));
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('resources.close', {rid: " + rid.dump() + "})"),
              "Risorsa inesistente.");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('menu.new', {items: [{text: 'senza id'}]})"),
              "Menu non valido: la voce \"senza id\" non ha un id");
}

TEST_F(DesktopTest, PageEditsTheItemsOfItsMenuAndReadsThemBack) {
    auto rid = eval(
        "return await __PLINTHWICK_SHELL__.shell('menu.new', {items: ["
        "{id: 'a', text: 'A'}, {id: 'c', text: 'C', checked: false},"
        "{text: 'Sub', items: [{id: 's1', text: 'S1'}]}]})");
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    auto shell = [&](const std::string& operation, const std::string& args = "") {
        return "__PLINTHWICK_SHELL__.shell('" + operation + "', {rid: " + rid.dump() + (args.empty() ? "" : ", ") +
               args + "})";
    };
    auto call = [&](const std::string& operation, const std::string& args = "") {
        return eval("return await " + shell(operation, args));
    };
    EXPECT_EQ(call("menu.items"), Json::parse(R"([
        {"id": "a", "text": "A", "enabled": true, "kind": "item"},
        {"id": "c", "text": "C", "enabled": true, "kind": "check", "checked": false},
        {"text": "Sub", "enabled": true, "kind": "submenu"}])"));
    EXPECT_EQ(call("menu.setText", "id: 'a', text: 'A2'"), Json(nullptr));
    EXPECT_EQ(call("menu.text", "id: 'a'"), "A2");
    EXPECT_EQ(call("menu.setEnabled", "id: 's1', value: false"), Json(nullptr));
    EXPECT_EQ(call("menu.isEnabled", "id: 's1'"), false);
    EXPECT_EQ(call("menu.setChecked", "id: 'c', value: true"), Json(nullptr));
    EXPECT_EQ(call("menu.isChecked", "id: 'c'"), true);
    EXPECT_EQ(call("menu.insert", "position: 1, items: [{id: 'b', text: 'B'}]"), Json(nullptr));
    EXPECT_EQ(call("menu.prepend", "items: [{id: 'z', text: 'Z'}, {item: 'Separator'}]"), Json(nullptr));
    EXPECT_EQ(call("menu.append", "items: [{item: 'Copy'}]"), Json(nullptr));
    EXPECT_EQ(eval("return (await " + shell("menu.items") + ").map((i) => i.id ?? i.kind)"),
              Json::parse(R"(["z", "separator", "a", "b", "c", "submenu", "predefined"])"));
    EXPECT_EQ(call("menu.removeAt", "position: 0"),
              Json::parse(R"({"id": "z", "text": "Z", "enabled": true, "kind": "item"})"));
    EXPECT_EQ(call("menu.removeAt", "position: 40"), Json(nullptr));
    EXPECT_EQ(call("menu.remove", "id: 'b'"), Json(nullptr));
    EXPECT_EQ(call("menu.get", "id: 's1'"),
              Json::parse(R"({"id": "s1", "text": "S1", "enabled": false, "kind": "item"})"));
    EXPECT_EQ(call("menu.get", "id: 'b'"), Json(nullptr));
    EXPECT_EQ(call("menu.setAccelerator", "id: 'a', accelerator: 'CmdOrCtrl+Shift+K'"), Json(nullptr));
    EXPECT_EQ(call("menu.get", "id: 'a'").value("accelerator", ""), "CmdOrCtrl+Shift+K");
    EXPECT_EQ(call("menu.setAccelerator", "id: 'a', accelerator: null"), Json(nullptr));
    EXPECT_FALSE(call("menu.get", "id: 'a'").contains("accelerator"));
    EXPECT_EQ(rejection(shell("menu.setAccelerator", "id: 'a', accelerator: 'Hyper+K'")),
              "Scorciatoia non valida: Hyper+K");
    EXPECT_EQ(rejection(shell("menu.text", "id: 'b'")), "Voce b inesistente.");
    EXPECT_EQ(rejection(shell("menu.isChecked", "id: 'a'")), "La voce non è una voce con spunta.");
    EXPECT_EQ(rejection(shell("menu.append", "items: [{text: 'senza id'}]")),
              "Menu non valido: la voce \"senza id\" non ha un id");
    EXPECT_EQ(rejection(shell("menu.insert", "position: -1, items: []")), "position non può essere negativa.");
    EXPECT_EQ(call("resources.close"), Json(nullptr));
    EXPECT_EQ(rejection(shell("menu.items")), "Menu inesistente.");
}

TEST_F(DesktopTest, PageBuildsImagesAndReadsTheirPixelsBack) {
    auto rid = eval(
        "return await __PLINTHWICK_SHELL__.shell('image.new', "
        "{rgba: [255, 0, 0, 255, 0, 0, 255, 128], width: 2, height: 1})");
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    const std::string of = "{rid: " + rid.dump() + "}";
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('image.size', " + of + ")"),
              (Json{{"width", 2}, {"height", 1}}));
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('image.rgba', " + of + ")"),
              Json::parse("[255, 0, 0, 255, 0, 0, 255, 128]"));
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('resources.close', " + of + ")"), Json(nullptr));
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('image.size', " + of + ")"), "Immagine inesistente.");

    // a PNG the page draws, decoded from its bytes
    auto png = eval(
        "const canvas = document.createElement('canvas'); canvas.width = 3; canvas.height = 2;"
        "const context = canvas.getContext('2d'); context.fillStyle = '#00ff00';"
        "context.fillRect(0, 0, 3, 2);"
        "const blob = await new Promise((done) => canvas.toBlob(done, 'image/png'));"
        "const bytes = Array.from(new Uint8Array(await blob.arrayBuffer()));"
        "const rid = await __PLINTHWICK_SHELL__.shell('image.fromBytes', {bytes});"
        "return [await __PLINTHWICK_SHELL__.shell('image.size', {rid}),"
        "(await __PLINTHWICK_SHELL__.shell('image.rgba', {rid})).slice(0, 4)]");
    EXPECT_EQ(png, Json::parse(R"([{"width": 3, "height": 2}, [0, 255, 0, 255]])"));

    const struct {
        std::string call;
        std::string rejection;
    } refused[] = {
        {"image.new', {rgba: [1, 2, 3], width: 1, height: 1}",
         "rgba deve avere 4 byte per pixel (larghezza × altezza × 4)."},
        {"image.new', {rgba: [], width: 0, height: 1}", "Dimensioni dell'immagine non valide."},
        {"image.fromPath', {path: '/tmp'}", "Il file /tmp non esiste o non è un file."},
        {"image.fromPath', {path: '/nowhere/at/all.png'}", "Il file /nowhere/at/all.png non esiste o non è un file."},
    };
    for (const auto& [call, text] : refused) {
        EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('" + call + ")"), text) << call;
    }
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('image.fromBytes', {bytes: [1, 2, 3]})")
                  .get<std::string>()
                  .rfind("Immagine non leggibile: ", 0),
              0u);
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('image.new', {rgba: [256, 0, 0, 0], width: 1, height: 1})")
                  .get<std::string>()
                  .rfind("Argomenti non validi per image.new: ", 0),
              0u);
}

TEST_F(DesktopTest, DialogsAnswerLaterWithoutBlockingThePage) {
    // the dialog stays open; the page and the shell go on answering meanwhile
    EXPECT_EQ(eval("window.__message = __PLINTHWICK_SHELL__.shell('dialog.message', {message: 'Ciao', title: 'T'});"
                   "return true"),
              true);
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('window.title')"), "Plinthwick Office");
    EXPECT_EQ(eval("window.__open = __PLINTHWICK_SHELL__.shell('dialog.open', {multiple: true,"
                   " filters: [{name: 'Immagini', extensions: ['png', 'jpg']}]}); return true"),
              true);
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('app.name')"), "Plinthwick Office");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('dialog.message', {message: 'x', kind: 'strano'})"),
              "dialog.message: tipo sconosciuto strano");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('dialog.message', {})")
                  .get<std::string>()
                  .rfind("Argomenti non validi per dialog.message: ", 0),
              0u);
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('dialog.save', {filters: [{extensions: ['txt']}]})")
                  .get<std::string>()
                  .rfind("Argomenti non validi per dialog.save: ", 0),
              0u);
    open_window("desktop-avatar");
    EXPECT_EQ(rejection("__PLINTHWICK_SHELL__.shell('dialog.message', {message: 'x'})", "desktop-avatar"),
              "Operazione dialog.message non consentita per la finestra desktop-avatar.");
}

TEST_F(DesktopTest, PagesOfAnotherOriginCannotReachTheNativeSide) {
    EXPECT_EQ(
        eval("return await window.__foreign"),
        (Json{{"handler", "absent"}, {"parentShell", "blocked"}, {"ownShell", "undefined"}, {"invoke", "impossible"}}));
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.invoke('persistent_storage_read', {key: 'foreign'})"),
              Json(nullptr));
    // the window cannot be sent to another origin of the scheme or elsewhere
    eval("location.href = 'plinthwick://other/index.html'; return true");
    eval("location.href = 'file:///etc/hostname'; return true");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(eval("return location.href"), "plinthwick://app/index.html");
}

TEST_F(DesktopTest, MainPageMayOpenOnlyTheCallCameraWindow) {
    EXPECT_EQ(eval("return window.open('/call-window.html?x=1', '', 'width=300,height=200') === null"), true);
    EXPECT_EQ(eval("return window.open('https://example.com/', '', 'width=300,height=200') === null"), true);
    EXPECT_EQ(eval("window.__call = window.open('/call-window.html', '', 'width=300,height=200');"
                   "return window.__call !== null"),
              true);
    ASSERT_TRUE(app.wait_for_visible("call-cameras", true));
    EXPECT_EQ(eval("return window.open('/call-window.html', '', 'width=300,height=200') === null"), true);
    eval("window.__call.close(); return true");
    auto gone = [&] {
        auto windows = app.request({{"op", "windows"}});
        for (const auto& window : *windows) {
            if (window["label"] == "call-cameras") return false;
        }
        return true;
    };
    for (int i = 0; i < 100 && !gone(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(gone());
    EXPECT_EQ(eval("return window.open('/call-window.html', '', 'width=300,height=200') !== null"), true);
}

// The pop-up runs its opener's scripts and shares its message handler, yet
// it carries its own label and its calls arrive as its own.
TEST_F(DesktopTest, TheCallCameraWindowSpeaksAsItself) {
    // opened before any await, while the call still counts as the user's gesture
    ASSERT_EQ(eval("window.__call = window.open('/call-window.html', '', 'width=300,height=200');"
                   "await __PLINTHWICK_SHELL__.listen('probe', (e) => __received.push(e.windowLabel));"
                   "return window.__call !== null"),
              true);
    ASSERT_TRUE(app.wait_until("return typeof window.__PLINTHWICK_SHELL__ === 'object'", "call-cameras"));
    EXPECT_EQ(eval("return __PLINTHWICK_SHELL__.label", "call-cameras"), "call-cameras");
    EXPECT_EQ(eval("return __PLINTHWICK_SHELL__.label"), "main");
    eval("await __PLINTHWICK_SHELL__.emit('probe', 1); return true", "call-cameras");
    eval("await __PLINTHWICK_SHELL__.emit('probe', 2); return true");
    ASSERT_TRUE(app.wait_until("return __received.length >= 2"));
    EXPECT_EQ(eval("return __received"), (Json{"call-cameras", "main"}));
    // a window operation acts on the window that asked (only the pop-up has no close button)
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('window.isClosable')", "call-cameras"), false);
    EXPECT_EQ(eval("return await __PLINTHWICK_SHELL__.shell('window.isClosable')"), true);
}

TEST_F(DesktopTest, MenuClicksReachThePagesExceptTrayItemsAndReloadDoesNotShowAgain) {
    ASSERT_EQ(eval("await __PLINTHWICK_SHELL__.listen('native-menu', (e) => __received.push(e.payload)); return true"),
              true);
    for (const char* id : {"tray-project:42", "go-projects", "tray-open", "tray-project:  "}) {
        ASSERT_TRUE(app.request({{"op", "menu"}, {"id", id}}));
    }
    ASSERT_TRUE(app.wait_until("return __received.length >= 2"));
    EXPECT_EQ(eval("return __received"), (Json{"go-projects", "tray-project:  "}));

    // a reload of the hidden main window closes its page but does not show it again
    ASSERT_TRUE(app.request({{"op", "close"}, {"label", "main"}}));
    ASSERT_TRUE(app.wait_for_visible("main", false));
    eval("window.__beforeReload = true; return true");
    ASSERT_TRUE(app.request({{"op", "menu"}, {"id", "file-reload"}}));
    ASSERT_TRUE(app.wait_until("return window.__beforeReload === undefined && document.readyState === 'complete'"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(app.wait_for_visible("main", false));
}

class SilentSink : public EventSink {
public:
    void emit_all(std::string_view, const Json&) override {}
    void emit_to(std::string_view, std::string_view, const Json&) override {}
};

TEST_F(DesktopTest, QuitTellsTheMainPageItClosesDestroysEveryWindowAndExitsWithZero) {
    open_window("board-9");
    // What a page does on page-hide (a desktop runner releases itself) has
    // to reach the native side before the window goes.
    ASSERT_EQ(eval("addEventListener('pagehide', (event) => { if (!event.persisted) "
                   "__PLINTHWICK_SHELL__.invoke('persistent_storage_write', { key: 'said-goodbye', value: 'yes' }); });"
                   "return true"),
              true);
    ASSERT_TRUE(app.request({{"op", "quit"}}));
    EXPECT_EQ(app.wait_exit(20s), 0);
    SilentSink sink;
    auto storage = store::PersistentStorage::install(app.dir() / "data", sink);
    ASSERT_TRUE(storage) << storage.error();
    auto said = (*storage)->read("said-goodbye");
    ASSERT_TRUE(said) << said.error();
    EXPECT_EQ(*said, std::optional<std::string>("yes"));
}

TEST(DesktopStartUpTest, StoreThatCannotBeOpenedEndsStartUpBeforeAnyWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    AppProcess app;
    // A file where the data folder should be.
    std::ofstream(app.dir() / "data") << "not a folder";
    app.start();
    EXPECT_EQ(app.wait_exit(20s), 1);
}

// A link of the application's own scheme, as the desktop entry hands it over
// (an invitation from its mail): the launch it starts opens that page, and a
// later launch gives its link to the running window and ends.
TEST(AppLinkTest, ALinkOfTheOwnSchemeOpensItsPage) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs ctest under xvfb-run)";
    AppProcess app;
    app.set_args({"plinthwick://app/accept-invite?token=abc"});
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_visible("main", true));
    EXPECT_EQ(*app.eval("return location.href"), "plinthwick://app/accept-invite?token=abc");

    ASSERT_TRUE(
        app.eval("window.__links = []; await __PLINTHWICK_SHELL__.listen('app-link', (e) => "
                 "__links.push(e.payload.path)); return true"));
    EXPECT_EQ(app.launch_again(20s, {"plinthwick://app/accept-invite?token=def"}), 0);
    ASSERT_TRUE(app.wait_until("return __links.length === 1"));
    EXPECT_EQ(*app.eval("return __links"), Json::array({"/accept-invite?token=def"}));
    // Another scheme's address is no link of the application: the window is
    // only brought forward, and the next link is the next one the page hears.
    EXPECT_EQ(app.launch_again(20s, {"https://example.test/accept-invite?token=x"}), 0);
    EXPECT_EQ(app.launch_again(20s, {"plinthwick://app/reset-password"}), 0);
    ASSERT_TRUE(app.wait_until("return __links.length === 2"));
    EXPECT_EQ(*app.eval("return __links"), (Json{"/accept-invite?token=def", "/reset-password"}));
}

// A link that asks for a new tab and leads out of the application opens in
// the system's browser, never a dead click. The "browser" is a handler of the
// test's own that writes down the address it was given.
TEST(ExternalLinkTest, ANewTabLinkOpensInTheSystemBrowser) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs ctest under xvfb-run)";
    AppProcess app;
    const auto opened = app.dir() / "opened.txt";
    std::filesystem::create_directories(app.dir() / ".local/share/applications");
    std::filesystem::create_directories(app.dir() / ".config");
    std::ofstream(app.dir() / ".local/share/applications/test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=/bin/sh -c 'echo \"$1\" >> " << opened.string()
        << "' sh %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(app.dir() / ".config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n";
    app.set_env("XDG_DATA_HOME", (app.dir() / ".local/share").string());
    app.set_env("XDG_CONFIG_HOME", (app.dir() / ".config").string());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_visible("main", true));
    ASSERT_TRUE(
        app.eval("const a = document.createElement('a'); a.href = 'https://example.test/page?x=1';"
                 "a.target = '_blank'; document.body.append(a); a.click(); return true"));
    std::string line;
    for (int i = 0; i < 100 && line.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        std::ifstream(opened) >> line;
    }
    EXPECT_EQ(line, "https://example.test/page?x=1");
    EXPECT_EQ(*app.eval("return location.href"), "plinthwick://app/index.html") << "the window stays where it was";
}

}  // namespace
}  // namespace plinthwick::testing
