/*
 * Lets a test drive the running application from another process, one JSON line in and one out. A
 * detached thread accepts connections and gives each a thread of its own, which only reads, parses
 * and writes. The request itself is posted to the main thread, where handle picks the action by
 * its "op" and calls the shell, the tray, GTK or Xlib. The connection's thread blocks until the
 * answer is set, so a connection has one request in flight while others may interleave with it.
 * The path and its folder are checked before the socket is made.
 */
#include "app/test_control.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>

#include "app/application.hpp"
#include "common/log.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace plinthwick::app {

namespace {

using Answer = std::function<void(Json)>;

// Visible dialog windows (message dialogs and file choosers), oldest first.
std::vector<GtkWidget*> open_dialogs() {
    std::vector<GtkWidget*> dialogs;
    // The list is freed here but its widgets carry no reference of ours: the pointers hold only
    // until something destroys a dialog, so callers use them at once and keep none.
    g_autoptr(GList) toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node; node = node->next) {
        auto* widget = GTK_WIDGET(node->data);
        if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget)) dialogs.push_back(widget);
    }
    return dialogs;
}

// An untitled dialog reads as "", since GTK gives null there. answer_dialog matches on this same
// text, so a request without a title finds an untitled dialog.
Json describe_dialog(GtkWidget* dialog) {
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
    return {{"kind", GTK_IS_FILE_CHOOSER(dialog) ? "chooser" : "message"}, {"title", title ? title : ""}};
}

// Any other word, a misspelt one included, counts as cancel: the dialog is dismissed and the
// request still answers ok.
gint response_id(const std::string& response) {
    if (response == "accept") return GTK_RESPONSE_ACCEPT;
    if (response == "ok") return GTK_RESPONSE_OK;
    if (response == "yes") return GTK_RESPONSE_YES;
    if (response == "no") return GTK_RESPONSE_NO;
    return GTK_RESPONSE_CANCEL;
}

// Answers the dialog titled `title` as a user would. A chooser first gets
// `path` as its choice; an open chooser selects it as its folder loads, so
// until it reads back the request fails and the caller asks again.
Json answer_dialog(const Json& request) {
    const auto title = request.value("title", std::string());
    GtkWidget* dialog = nullptr;
    // The loop doesn't stop at a match, so of two dialogs with the same title the later in the
    // list, the newest, is answered.
    for (GtkWidget* candidate : open_dialogs()) {
        if (describe_dialog(candidate)["title"] == title) dialog = candidate;
    }
    if (!dialog) return {{"error", "no dialog titled " + title}};
    if (auto path = request.value("path", std::string()); !path.empty() && GTK_IS_FILE_CHOOSER(dialog)) {
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        // A file to be saved need not exist yet, so it can't be selected like an existing one:
        // folder and name are set apart. "/tmp/a/report.txt" becomes folder "/tmp/a" and name
        // "report.txt".
        if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
            // The chooser changes its folder asynchronously: answered before
            // it has, the file would be saved in the folder it showed before.
            g_autofree gchar* chosen = gtk_file_chooser_get_filename(chooser);
            // When the caller asks again and the chooser already reads back the path, nothing is
            // set anew and the response goes straight out. The comparison is byte for byte, so the
            // path must be absolute and spelt as GTK returns it: "/tmp/x/../a" would stay pending.
            if (!chosen || path != chosen) {
                g_autofree gchar* folder = g_path_get_dirname(path.c_str());
                g_autofree gchar* name = g_path_get_basename(path.c_str());
                gtk_file_chooser_set_current_folder(chooser, folder);
                gtk_file_chooser_set_current_name(chooser, name);
                g_autofree gchar* selected = gtk_file_chooser_get_filename(chooser);
                if (!selected || path != selected) return {{"error", "selection pending"}};
            }
        } else {
            gtk_file_chooser_set_filename(chooser, path.c_str());
            g_autofree gchar* selected = gtk_file_chooser_get_filename(chooser);
            if (!selected || path != selected) return {{"error", "selection pending"}};
        }
    }
    // Emits the response signal synchronously: the dialog's handlers have run by the time the
    // request is answered. Until here an early return leaves the dialog open.
    gtk_dialog_response(GTK_DIALOG(dialog), response_id(request.value("response", std::string("cancel"))));
    return {{"ok", nullptr}};
}

// The item of the menus under `shell` (a menu bar or menu) whose label reads `text`.
GtkWidget* find_menu_item(GtkWidget* shell, const std::string& text) {
    // Searches depth first and stops at the first match. The comparison is exact, and a label
    // holds its mnemonic underscore, if it has one, so `text` must hold it too.
    GtkWidget* found = nullptr;
    g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* node = children; node && !found; node = node->next) {
        auto* item = GTK_WIDGET(node->data);
        if (!GTK_IS_MENU_ITEM(item)) continue;
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        if (label && text == label) {
            // A submenu isn't among its item's container children, so it has to be asked for. An
            // item that matches is taken itself, without a look at its submenu.
            found = item;
        } else if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
            found = find_menu_item(submenu, text);
        }
    }
    return found;
}

// Walks the widget tree depth first, as the bar may sit at any depth of the window's layout; null
// when there is none.
GtkWidget* find_menu_bar(GtkWidget* widget) {
    if (GTK_IS_MENU_BAR(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkWidget* found = nullptr;
    g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* node = children; node && !found; node = node->next) found = find_menu_bar(GTK_WIDGET(node->data));
    return found;
}

// A click on the item of the window's menu bar labelled `text`.
Json activate_menu_bar_item(shell::Shell& shell, const std::string& label, const std::string& text) {
    // Each step passes null on, so an unknown window, a window without a bar and a missing item
    // all end in the one error below.
    GtkWidget* window = shell.gtk_window(label);
    GtkWidget* bar = window ? find_menu_bar(window) : nullptr;
    GtkWidget* item = bar ? find_menu_item(bar, text) : nullptr;
    if (!item) return {{"error", "no menu bar item " + text + " in " + label}};
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    return {{"ok", nullptr}};
}

// The X server's pointer moved to (x, y) on the screen and its primary
// button pressed or released, as a person's hand would: the windows and the
// native button reads see real input.
Json drive_pointer(const Json& request) {
    GdkDisplay* gdk = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(gdk)) return {{"error", "the pointer is driven only on X11"}};
    Display* display = gdk_x11_display_get_xdisplay(gdk);
    // The motion is sent before the button, so a request with both presses at the new point. Both
    // coordinates are needed for a move. Screen -1 is the one the pointer is on, and CurrentTime,
    // which is 0, stands in the delay's place: no delay.
    if (request.contains("x") && request.contains("y")) {
        XTestFakeMotionEvent(display, -1, request["x"].get<int>(), request["y"].get<int>(), CurrentTime);
    }
    const auto button = request.value("button", std::string());
    if (button == "down" || button == "up") XTestFakeButtonEvent(display, 1, button == "down", CurrentTime);
    // Waits until the server has processed the requests, without dropping queued events. The
    // application itself sees the input only later, when its main loop reads the events, so a
    // caller has to poll for the effect.
    XSync(display, False);
    return {{"ok", nullptr}};
}

// The root window's _NET_WORKAREA set to {x, y, width, height}, as a window
// manager announces the room its panels leave.
Json set_root_work_area(const Json& request) {
    GdkDisplay* gdk = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(gdk)) return {{"error", "the work area is set only on X11"}};
    Display* display = gdk_x11_display_get_xdisplay(gdk);
    // Xlib takes 32-bit property items as an array of long, even where long has 64 bits; an array
    // of int would be misread. A 1920x1080 screen with a 32 pixel panel on top is {0, 32, 1920,
    // 1048}.
    const long area[4] = {request.at("x").get<long>(), request.at("y").get<long>(), request.at("width").get<long>(),
                          request.at("height").get<long>()};
    XChangeProperty(display, DefaultRootWindow(display), gdk_x11_get_xatom_by_name_for_display(gdk, "_NET_WORKAREA"),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XSync(display, False);
    return {{"ok", nullptr}};
}

// The states the window asked the window manager for (_NET_WM_STATE), by
// their names without the prefix.
Json asked_window_states(GdkWindow* gdk) {
    Json states = Json::array();
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 atoms and leaves the property in place. A window that has no such property
    // gives no data, which reads as an empty list and not as an error.
    if (XGetWindowProperty(display, GDK_WINDOW_XID(gdk), XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &left, &data) != Success ||
        !data) {
        return states;
    }
    // As in set_root_work_area, 32-bit items come as longs, which is the size of an Atom.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(display, atoms[i]);
        std::string text = name ? name : "";
        if (name) XFree(name);
        // The prefix has 14 characters: "_NET_WM_STATE_ABOVE" is listed as "ABOVE". Atoms with
        // another prefix are left out.
        if (text.starts_with("_NET_WM_STATE_")) states.push_back(text.substr(14));
    }
    XFree(data);
    return states;
}

// Where a window stands and what it asked the window system to be.
Json describe_window(GtkWidget* window) {
    // A widget has no GdkWindow until it is realized, so a window not yet realized gets the same
    // error as an unknown label.
    GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr;
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return {{"error", "no X11 window"}};
    int x = 0, y = 0;
    // This is the corner of the window manager's frame, while the width and height below are those
    // of the window inside it. With a title bar the two don't describe the same rectangle.
    gdk_window_get_root_origin(gdk, &x, &y);
    GdkVisual* visual = gtk_widget_get_visual(window);
    // The comparisons with TRUE turn GTK's integer gboolean into a JSON true or false.
    return {{"ok",
             {{"x", x},
              {"y", y},
              {"width", gdk_window_get_width(gdk)},
              {"height", gdk_window_get_height(gdk)},
              {"decorated", gtk_window_get_decorated(GTK_WINDOW(window)) == TRUE},
              {"skipTaskbar", gtk_window_get_skip_taskbar_hint(GTK_WINDOW(window)) == TRUE},
              {"states", asked_window_states(gdk)},
              {"composited", gdk_screen_is_composited(gtk_widget_get_screen(window)) == TRUE},
              {"visualDepth", visual ? gdk_visual_get_depth(visual) : 0}}}};
}

// Runs on the main thread, as GTK requires. Each branch must call `answer` exactly once: without
// it the connection's thread waits forever, and a second call would set an already set promise. A
// request without a label means the window "main".
void handle(Application& app, const Json& request, Answer answer) {
    auto& shell = app.shell();
    const auto op = request.value("op", std::string());
    const auto label = request.value("label", std::string("main"));
    if (op == "eval") {
        // The one operation answered from a callback, so `answer` is captured by copy and may
        // outlive this call. The others answer before they return.
        shell.evaluate(label, request.value("script", std::string()), [answer](std::expected<Json, std::string> r) {
            answer(r ? Json{{"ok", *r}} : Json{{"error", r.error()}});
        });
        return;
    }
    if (op == "windows") {
        Json windows = Json::array();
        for (const auto& name : shell.window_labels()) {
            windows.push_back({{"label", name}, {"visible", shell.is_visible(name)}, {"uri", shell.current_uri(name)}});
        }
        return answer({{"ok", windows}});
    }
    if (op == "close") {
        shell.request_close(label);
        return answer({{"ok", nullptr}});
    }
    if (op == "destroy") {
        shell.destroy(label);
        return answer({{"ok", nullptr}});
    }
    if (op == "emit") {
        shell.emit_all(request.value("event", std::string()), request.value("payload", Json()));
        return answer({{"ok", nullptr}});
    }
    if (op == "menu") {
        app.handle_menu_event(request.value("id", std::string()));
        return answer({{"ok", nullptr}});
    }
    if (op == "trace") {
        // A request without "enabled" counts as a stop. The times are taken before tracing is
        // turned off, and are sent as raw ticks of the clock's epoch.
        if (request.value("enabled", false)) {
            shell.trace_messages(true);
            return answer({{"ok", nullptr}});
        }
        Json times = Json::array();
        for (auto at : shell.take_message_trace()) times.push_back(at.time_since_epoch().count());
        shell.trace_messages(false);
        return answer({{"ok", times}});
    }
    if (op == "dialogs") {
        Json dialogs = Json::array();
        for (GtkWidget* dialog : open_dialogs()) dialogs.push_back(describe_dialog(dialog));
        return answer({{"ok", dialogs}});
    }
    if (op == "answer-dialog") return answer(answer_dialog(request));
    // The answer's value tells whether the tray knew the id: {"ok": false} is a valid answer, not
    // an error.
    if (op == "tray-menu") return answer({{"ok", app.tray().handle_menu_event(request.value("id", std::string()))}});
    if (op == "press-keys") {
        // The keys as the window's accelerators take them, before the page sees them.
        guint key = 0;
        GdkModifierType modifiers = static_cast<GdkModifierType>(0);
        // Text that doesn't parse leaves the key 0, and the request then answers false, as it does
        // for an unknown window or a key nothing is bound to.
        gtk_accelerator_parse(request.value("accelerator", std::string()).c_str(), &key, &modifiers);
        GtkWidget* window = shell.gtk_window(label);
        bool taken = window && key && gtk_accel_groups_activate(G_OBJECT(window), key, modifiers);
        return answer({{"ok", taken}});
    }
    if (op == "menu-bar") return answer({{"ok", shell.menu_bar_items(label)}});
    if (op == "menu-bar-click")
        return answer(activate_menu_bar_item(shell, label, request.value("text", std::string())));
    if (op == "pointer") return answer(drive_pointer(request));
    if (op == "root-work-area") return answer(set_root_work_area(request));
    if (op == "window-facts") return answer(describe_window(shell.gtk_window(label)));
    if (op == "tray") return answer({{"ok", app.tray().describe()}});
    if (op == "unbuilt-operations") return answer({{"ok", shell.unbuilt_operations()}});
    if (op == "quit") {
        app.quit_desktop_app_from_handle();
        return answer({{"ok", nullptr}});
    }
    answer({{"error", "unknown op " + op}});
}

// Why the socket's folder is not private to this user, or nothing.
std::optional<std::string> private_folder_refusal(const char* socket_path) {
    g_autofree gchar* folder = g_path_get_dirname(socket_path);
    // lstat doesn't follow links, so a symbolic link to a folder is refused as no folder.
    struct stat info {};
    bool found = ::lstat(folder, &info) == 0;
    std::string name = folder;
    if (!found || !S_ISDIR(info.st_mode)) return "no folder " + name;
    // Any permission bit for group or others refuses: 0700 & 077 is 0 and passes, 0750 & 077 is
    // 050 and doesn't.
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return "the folder " + name + " is open to other users (it must be 0700 and ours)";
    }
    return std::nullopt;
}

// Runs on the connection's own thread and owns `fd`, which it closes when the client hangs up or a
// read or write fails.
void serve_connection(Application& app, int fd) {
    std::string buffer;
    char chunk[4096];
    while (true) {
        // A read may bring part of a line or several lines. After "A\nB" request A is served, and
        // B stays in the buffer until its newline arrives.
        auto newline = buffer.find('\n');
        if (newline == std::string::npos) {
            auto got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        Json request = Json::parse(buffer.substr(0, newline), nullptr, false);
        buffer.erase(0, newline + 1);
        std::promise<Json> answered;
        // The posted work refers to this round's promise on the stack. That holds because this
        // thread waits for the answer below before the promise goes out of scope; the request is
        // copied.
        shell::post_to_main([&app, &answered, request] {
            handle(app, request, [&answered](Json answer) { answered.set_value(std::move(answer)); });
        });
        // Without indentation, and with newlines inside strings escaped, the answer stays on one
        // line, as the protocol needs. Text that isn't valid UTF-8 gets replacement characters
        // instead of making dump throw.
        auto line = answered.get_future().get().dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        if (::write(fd, line.data(), line.size()) < 0) break;
    }
    ::close(fd);
}

}  // namespace

// The mock devices are chosen first and on their own, so they work without a control socket too.
// The threads started below keep a reference to `application` and are never joined: it must live
// as long as the process.
void start_test_control_if_asked(Application& application) {
    if (const char* mock = std::getenv("PLINTHWICK_TEST_MOCK_CAPTURE"); mock && std::string_view(mock) == "1") {
        application.use_mock_capture_devices();
    }
    const char* path = std::getenv("PLINTHWICK_TEST_CONTROL");
    if (!path || !*path) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the closing null, so a path of exactly its size is refused too; the
    // strcpy below relies on this.
    if (std::strlen(path) >= sizeof address.sun_path) {
        log::error("test-control", "PLINTHWICK_TEST_CONTROL: path too long");
        return;
    }
    // Whoever can connect drives the application, so the socket is made
    // only in a folder no other user can enter.
    if (auto refused = private_folder_refusal(path)) {
        log::error("test-control", "PLINTHWICK_TEST_CONTROL: " + *refused);
        return;
    }
    std::strcpy(address.sun_path, path);
    int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct stat existing {};
    // A socket left by an earlier run would make bind fail. Only a socket is removed: any other
    // file at the path stays, and bind then fails and is logged.
    if (::lstat(path, &existing) == 0 && S_ISSOCK(existing.st_mode)) ::unlink(path);
    // The order matters: bind creates the file, chmod narrows it to this user, and only listen
    // lets clients connect, so none can while the mode is still the umask's.
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path, 0600) != 0 || ::listen(server, 8) != 0) {
        log::error("test-control", "PLINTHWICK_TEST_CONTROL: cannot listen on " + std::string(path));
        return;
    }
    // With a thread for each connection, a client waiting for a slow answer doesn't keep others
    // from being accepted.
    std::thread([&application, server] {
        while (true) {
            int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::thread(serve_connection, std::ref(application), fd).detach();
        }
    }).detach();
}

}  // namespace plinthwick::app
