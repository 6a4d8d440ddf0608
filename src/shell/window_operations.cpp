// The page's window and web-view operations over GTK.
#include <map>
#include <optional>
#include <regex>

#include "shell/origin.hpp"
#include "shell/shell.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

using Result = std::expected<Json, std::string>;

GtkWindow* gtk_window_of(ShellWindow& window) {
    return GTK_WINDOW(window.window);
}

// A window that has not been realised has no GdkWindow yet, and then every state reads as false.
bool has_state(ShellWindow& window, GdkWindowState state) {
    GdkWindow* gdk = gtk_widget_get_window(window.window);
    return gdk && (gdk_window_get_state(gdk) & state);
}

Json size_json(int width, int height) {
    return Json{{"width", width}, {"height", height}};
}
Json point_json(int x, int y) {
    return Json{{"x", x}, {"y", y}};
}

// No monitor becomes JSON null, so callers can pass on whatever GDK returned. GDK gives both
// rectangles in application pixels: a width of 1920 with a scaleFactor of 2 is 3840 device pixels.
Json monitor_json(GdkMonitor* monitor) {
    if (!monitor) return nullptr;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // What panels and docks leave free of the monitor.
    GdkRectangle free{};
    gdk_monitor_get_workarea(monitor, &free);
    const char* model = gdk_monitor_get_model(monitor);
    return Json{{"name", model ? model : ""},
                {"x", area.x},
                {"y", area.y},
                {"width", area.width},
                {"height", area.height},
                {"scaleFactor", gdk_monitor_get_scale_factor(monitor)},
                {"workArea", {{"x", free.x}, {"y", free.y}, {"width", free.width}, {"height", free.height}}}};
}

GdkDisplay* display() {
    return gdk_display_get_default();
}

// GTK replaces the whole set of hints on each call, so the full geometry and mask are kept on the
// window and sent again. Sending just the changed limit would drop the other one.
void apply_hints(ShellWindow& window) {
    gtk_window_set_geometry_hints(gtk_window_of(window), nullptr, &window.geometry, window.hints);
}

// Anything other than GDK_HINT_MIN_SIZE is stored as the maximum, so only the two size hints may
// be passed. The mask says which fields of the geometry count: adding the maximum to a window that
// has a minimum leaves both bits set and both limits in force.
void set_hint(ShellWindow& window, GdkWindowHints hint, int width, int height) {
    if (hint == GDK_HINT_MIN_SIZE) {
        window.geometry.min_width = width;
        window.geometry.min_height = height;
    } else {
        window.geometry.max_width = width;
        window.geometry.max_height = height;
    }
    window.hints = static_cast<GdkWindowHints>(window.hints | hint);
    apply_hints(window);
}

// Only the bit is cleared. The old numbers stay in the geometry, where GTK ignores them until
// set_hint writes new ones.
void clear_hint(ShellWindow& window, GdkWindowHints hint) {
    window.hints = static_cast<GdkWindowHints>(window.hints & ~hint);
    apply_hints(window);
}

// Centres within the work area, so panels are left out of the sum. For an area at 0,30 of
// 1920x1050 and a window of 800x600, x is (1920 - 800) / 2 = 560 and y is 30 + (1050 - 600) / 2 =
// 255. A window larger than the area starts before its edge.
void center_on_monitor(ShellWindow& window) {
    GdkWindow* gdk = gtk_widget_get_window(window.window);
    // An unrealised window is on no monitor yet, so the primary one is used. A display may name no
    // primary, in which case the first monitor serves, and with no monitor at all the window stays
    // put.
    GdkMonitor* monitor =
        gdk ? gdk_display_get_monitor_at_window(display(), gdk) : gdk_display_get_primary_monitor(display());
    if (!monitor) monitor = gdk_display_get_monitor(display(), 0);
    if (!monitor) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(gtk_window_of(window), &width, &height);
    gtk_window_move(gtk_window_of(window), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// Names must match exactly, capitals included; anything else gives nullopt, which the caller turns
// into an error for the page.
std::optional<GdkWindowEdge> resize_edge(const std::string& direction) {
    static const std::map<std::string, GdkWindowEdge> edges = {
        {"North", GDK_WINDOW_EDGE_NORTH},
        {"South", GDK_WINDOW_EDGE_SOUTH},
        {"East", GDK_WINDOW_EDGE_EAST},
        {"West", GDK_WINDOW_EDGE_WEST},
        {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
        {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
        {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
        {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
    };
    auto found = edges.find(direction);
    if (found == edges.end()) return std::nullopt;
    return found->second;
}

// Accepts 1 to 200 characters from the listed set. The length is tested first, so the pattern
// never runs on longer text, and regex_match requires the whole label to fit and not just a part
// of it.
bool valid_label(const std::string& label) {
    static const std::regex allowed("[A-Za-z0-9_:/-]+");
    return !label.empty() && label.size() <= 200 && std::regex_match(label, allowed);
}

}  // namespace

// Registers the operations through three nested helpers: on_window finds the target window, query
// answers with what a reader returns, and change applies something and answers null. Operations
// that can refuse their arguments use on_window directly, since change has no way to report an
// error. The handlers hold a bare pointer to the Shell, which must outlive them.
void Shell::register_window_operations() {
    // Operations on one window: the caller, or the window args.label names.
    auto on_window = [this](const char* name, std::function<Result(ShellWindow&, const Json&)> body) {
        // The body is moved into the handler because the helper's parameter is gone by the time a
        // page calls. The same goes for read and apply below.
        operations_.add(name, [this, body = std::move(body)](ShellWindow& caller, const Json& args) -> Result {
            ShellWindow* target = target_of(caller, args);
            if (!target) return std::unexpected("Finestra " + args.value("label", std::string()) + " non trovata.");
            return body(*target, args);
        });
    };
    // Capturing by reference is enough here, as the helper itself runs only during registration;
    // the stored handler holds nothing but read.
    auto query = [&](const char* name, std::function<Json(ShellWindow&)> read) {
        on_window(name, [read = std::move(read)](ShellWindow& window, const Json&) -> Result { return read(window); });
    };
    auto change = [&](const char* name, std::function<void(ShellWindow&, const Json&)> apply) {
        on_window(name, [apply = std::move(apply)](ShellWindow& window, const Json& args) -> Result {
            apply(window, args);
            return Json(nullptr);
        });
    };

    // Added directly to the table because it concerns no single window, so a label in the
    // arguments plays no part.
    operations_.add("window.getAllWindows",
                    [this](ShellWindow&, const Json&) -> Result { return Json(window_labels()); });
    // The title can be null when none was set, and the page then gets an empty string.
    query("window.title", [](ShellWindow& w) { return Json(gtk_window_get_title(gtk_window_of(w)) ?: ""); });
    // GTK returns gboolean, which is an int; without the cast the page would receive 1 or 0 and
    // not true or false.
    query("window.isVisible", [](ShellWindow& w) { return Json(static_cast<bool>(gtk_widget_get_visible(w.window))); });
    query("window.isFocused",
          [](ShellWindow& w) { return Json(static_cast<bool>(gtk_window_is_active(gtk_window_of(w)))); });
    // GTK 3 has no getter for the minimised or fullscreen state, so both are read from the
    // GdkWindow.
    query("window.isMinimized", [](ShellWindow& w) { return Json(has_state(w, GDK_WINDOW_STATE_ICONIFIED)); });
    query("window.isMaximized",
          [](ShellWindow& w) { return Json(static_cast<bool>(gtk_window_is_maximized(gtk_window_of(w)))); });
    query("window.isFullscreen", [](ShellWindow& w) { return Json(has_state(w, GDK_WINDOW_STATE_FULLSCREEN)); });
    query("window.isDecorated",
          [](ShellWindow& w) { return Json(static_cast<bool>(gtk_window_get_decorated(gtk_window_of(w)))); });
    query("window.isResizable",
          [](ShellWindow& w) { return Json(static_cast<bool>(gtk_window_get_resizable(gtk_window_of(w)))); });
    // Answers with the last value asked for; the window manager may have decided otherwise.
    query("window.isAlwaysOnTop", [](ShellWindow& w) { return Json(w.always_on_top); });
    query("window.isClosable", [](ShellWindow& w) { return Json(w.closable); });
    // Gives the same answer as window.isResizable.
    query("window.isMaximizable",
          [](ShellWindow& w) { return Json(static_cast<bool>(gtk_window_get_resizable(gtk_window_of(w)))); });
    query("window.isMinimizable", [](ShellWindow& w) { return Json(w.minimizable); });
    query("window.isEnabled",
          [](ShellWindow& w) { return Json(static_cast<bool>(gtk_widget_is_sensitive(w.window))); });
    // The size without the window manager's frame; window.outerSize includes it.
    query("window.innerSize", [](ShellWindow& w) {
        int width = 0, height = 0;
        gtk_window_get_size(gtk_window_of(w), &width, &height);
        return size_json(width, height);
    });
    // Answers 0 by 0 until the window is realised, because the frame belongs to the GdkWindow.
    query("window.outerSize", [](ShellWindow& w) {
        GdkRectangle frame{};
        if (GdkWindow* gdk = gtk_widget_get_window(w.window)) gdk_window_get_frame_extents(gdk, &frame);
        return size_json(frame.width, frame.height);
    });
    // The content's origin in screen coordinates, or 0,0 while there is no GdkWindow.
    query("window.innerPosition", [](ShellWindow& w) {
        int x = 0, y = 0;
        if (GdkWindow* gdk = gtk_widget_get_window(w.window)) gdk_window_get_origin(gdk, &x, &y);
        return point_json(x, y);
    });
    query("window.outerPosition", [](ShellWindow& w) {
        int x = 0, y = 0;
        gtk_window_get_position(gtk_window_of(w), &x, &y);
        return point_json(x, y);
    });
    query("window.scaleFactor", [](ShellWindow& w) { return Json(gtk_widget_get_scale_factor(w.window)); });
    // Reports the application's dark preference in the GTK settings, the same for all windows. The
    // variable must be a gboolean, since g_object_get writes a value of that size through the
    // pointer.
    query("window.theme", [](ShellWindow&) {
        gboolean dark = FALSE;
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
        return Json(dark ? "dark" : "light");
    });
    // Screen coordinates, not relative to the window. Without a seat or a pointer device the
    // answer is 0,0.
    query("window.cursorPosition", [](ShellWindow&) {
        int x = 0, y = 0;
        GdkSeat* seat = gdk_display_get_default_seat(display());
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
            gdk_device_get_position(pointer, nullptr, &x, &y);
        return point_json(x, y);
    });
    // Null until the window is realised, unlike window.primaryMonitor, which falls back to the
    // first monitor.
    query("window.currentMonitor", [](ShellWindow& w) {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        return monitor_json(gdk ? gdk_display_get_monitor_at_window(display(), gdk) : nullptr);
    });
    // Position, size, scale and monitor in one answer, for a page that reads them often.
    query("window.frame", [](ShellWindow& w) {
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(gtk_window_of(w), &x, &y);
        gtk_window_get_size(gtk_window_of(w), &width, &height);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        return Json{{"x", x},
                    {"y", y},
                    {"width", width},
                    {"height", height},
                    {"scaleFactor", gtk_widget_get_scale_factor(w.window)},
                    {"monitor", monitor_json(gdk ? gdk_display_get_monitor_at_window(display(), gdk) : nullptr)}};
    });
    query("window.primaryMonitor", [](ShellWindow&) {
        GdkMonitor* primary = gdk_display_get_primary_monitor(display());
        return monitor_json(primary ? primary : gdk_display_get_monitor(display(), 0));
    });
    query("window.availableMonitors", [](ShellWindow&) {
        Json monitors = Json::array();
        for (int i = 0; i < gdk_display_get_n_monitors(display()); ++i) {
            monitors.push_back(monitor_json(gdk_display_get_monitor(display(), i)));
        }
        return monitors;
    });
    // For a point outside all monitors GDK picks a nearby one. The window is not used, but a label
    // given in the arguments must still name one.
    on_window("window.monitorFromPoint", [](ShellWindow&, const Json& args) -> Result {
        return monitor_json(
            gdk_display_get_monitor_at_point(display(), args.at("x").get<int>(), args.at("y").get<int>()));
    });

    change("window.show", [](ShellWindow& w, const Json&) { gtk_widget_show(w.window); });
    change("window.hide", [](ShellWindow& w, const Json&) { gtk_widget_hide(w.window); });
    // Presenting also shows a hidden window and restores a minimised one.
    change("window.setFocus", [](ShellWindow& w, const Json&) { gtk_window_present(gtk_window_of(w)); });
    // GTK keeps the result within the minimum and maximum set through the hints.
    change("window.setSize", [](ShellWindow& w, const Json& a) {
        gtk_window_resize(gtk_window_of(w), a.at("width").get<int>(), a.at("height").get<int>());
    });
    change("window.setMinSize", [](ShellWindow& w, const Json& a) {
        // Width alone decides: missing or null lifts the limit whatever the height says. With a
        // width given, the height is required. window.setMaxSize follows the same rule.
        if (a.value("width", Json()).is_null()) return clear_hint(w, GDK_HINT_MIN_SIZE);
        set_hint(w, GDK_HINT_MIN_SIZE, a.at("width").get<int>(), a.at("height").get<int>());
    });
    change("window.setMaxSize", [](ShellWindow& w, const Json& a) {
        if (a.value("width", Json()).is_null()) return clear_hint(w, GDK_HINT_MAX_SIZE);
        set_hint(w, GDK_HINT_MAX_SIZE, a.at("width").get<int>(), a.at("height").get<int>());
    });
    // This is a request, which the window manager may adjust or ignore.
    change("window.setPosition", [](ShellWindow& w, const Json& a) {
        gtk_window_move(gtk_window_of(w), a.at("x").get<int>(), a.at("y").get<int>());
    });
    change("window.setResizable", [](ShellWindow& w, const Json& a) {
        gtk_window_set_resizable(gtk_window_of(w), a.at("value").get<bool>());
    });
    // The page's mouse event does not reach this point, so the pointer's position is read now and
    // the primary button, 1, is taken as the one held. The window manager then carries the drag on
    // by itself.
    change("window.startDragging", [](ShellWindow& w, const Json&) {
        int x = 0, y = 0;
        GdkSeat* seat = gdk_display_get_default_seat(display());
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
            gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(gtk_window_of(w), 1, x, y, GDK_CURRENT_TIME);
    });
    // Shared by two operation names, which therefore behave alike.
    auto toggle_maximize = [](ShellWindow& w, const Json&) {
        if (gtk_window_is_maximized(gtk_window_of(w))) {
            gtk_window_unmaximize(gtk_window_of(w));
        } else {
            gtk_window_maximize(gtk_window_of(w));
        }
    };
    change("window.internalToggleMaximize", toggle_maximize);
    change("window.toggleMaximize", toggle_maximize);
    change("window.center", [](ShellWindow& w, const Json&) { center_on_monitor(w); });
    // Works like a click on the window's close button, so a delete-event handler can still keep it
    // open. The null answer says only that closing was asked for.
    change("window.close", [](ShellWindow& w, const Json&) { gtk_window_close(gtk_window_of(w)); });
    change("window.maximize", [](ShellWindow& w, const Json&) { gtk_window_maximize(gtk_window_of(w)); });
    change("window.unmaximize", [](ShellWindow& w, const Json&) { gtk_window_unmaximize(gtk_window_of(w)); });
    change("window.unminimize", [](ShellWindow& w, const Json&) { gtk_window_deiconify(gtk_window_of(w)); });
    on_window("window.startResizeDragging", [](ShellWindow& w, const Json& args) -> Result {
        auto direction = args.at("direction").get<std::string>();
        // Resolved before the pointer is read, so an unknown direction fails without starting a
        // drag.
        auto edge = resize_edge(direction);
        if (!edge) return std::unexpected("Direzione di ridimensionamento sconosciuta: " + direction);
        int x = 0, y = 0;
        GdkSeat* seat = gdk_display_get_default_seat(display());
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
            gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_resize_drag(gtk_window_of(w), *edge, 1, x, y, GDK_CURRENT_TIME);
        return Json(nullptr);
    });
    // The window manager draws the shadows of decorated windows here, and
    // the title bar styles are another desktop's: both are accepted and have
    // no effect.
    change("window.setShadow", [](ShellWindow&, const Json& a) { a.at("value").get<bool>(); });
    // The style is still checked, so a misspelt name is an error even though a known one changes
    // nothing.
    on_window("window.setTitleBarStyle", [](ShellWindow&, const Json& args) -> Result {
        auto style = args.at("style").get<std::string>();
        if (style != "visible" && style != "transparent" && style != "overlay") {
            return std::unexpected("Stile della barra del titolo sconosciuto: " + style);
        }
        return Json(nullptr);
    });
    // Android activities and iOS scenes have no counterpart on this desktop.
    operations_.add("window.activityName", [](ShellWindow&, const Json&) -> Result {
        return std::unexpected(std::string("Operazione window.activityName disponibile solo su Android."));
    });
    operations_.add("window.sceneIdentifier", [](ShellWindow&, const Json&) -> Result {
        return std::unexpected(std::string("Operazione window.sceneIdentifier disponibile solo su iOS."));
    });
    change("window.setAlwaysOnTop", [](ShellWindow& w, const Json& a) {
        // Stored as well as applied, because window.isAlwaysOnTop answers from this field.
        w.always_on_top = a.at("value").get<bool>();
        gtk_window_set_keep_above(gtk_window_of(w), w.always_on_top);
    });
    change("window.setDecorations", [](ShellWindow& w, const Json& a) {
        gtk_window_set_decorated(gtk_window_of(w), a.at("value").get<bool>());
    });
    change("window.setIgnoreCursorEvents", [](ShellWindow& w, const Json& a) {
        // A window made hidden has no X window yet; realising it keeps the
        // input shape for when it is shown.
        gtk_widget_realize(w.window);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        if (!gdk) return;
        if (a.at("value").get<bool>()) {
            // With an empty input region no point of the window takes the pointer, so clicks reach
            // whatever lies beneath while the window stays visible.
            cairo_region_t* empty = cairo_region_create();
            gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
            cairo_region_destroy(empty);
        } else {
            // A null region removes the shape, and the whole window takes input again.
            gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
        }
    });

    // Answers with the same list as window.getAllWindows, since a web view goes by its window's
    // label.
    operations_.add("webview.getAll", [this](ShellWindow&, const Json&) -> Result { return Json(window_labels()); });
    // The space the view has in the layout, which can be smaller than the window when other
    // widgets share it.
    query("webview.size", [](ShellWindow& w) {
        return size_json(gtk_widget_get_allocated_width(GTK_WIDGET(w.view)),
                         gtk_widget_get_allocated_height(GTK_WIDGET(w.view)));
    });
    // Translates the view's own top left corner into the window's coordinates. A view below a bar
    // 40 pixels high gives 0,40.
    query("webview.position", [](ShellWindow& w) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(w.view), w.window, 0, 0, &x, &y);
        return point_json(x, y);
    });
    change("webview.toggleDevtools", [](ShellWindow& w, const Json&) {
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.view);
        // An open inspector has a web view of its own, so a non-null view is taken to mean it is
        // showing and should be closed.
        if (webkit_web_inspector_get_web_view(inspector)) {
            webkit_web_inspector_close(inspector);
        } else {
            webkit_web_inspector_show(inspector);
        }
    });
    // Fills a WindowConfig from the page's arguments and hands it to create_window. Label and
    // address are checked before the rest is read, and the opener comes from the calling window,
    // not from the arguments, so a page cannot name another one.
    operations_.add("webview.create", [this](ShellWindow& caller, const Json& args) -> Result {
        WindowConfig config;
        config.opener = caller.label;
        config.label = args.at("label").get<std::string>();
        if (!valid_label(config.label)) return std::unexpected("Etichetta di finestra non valida: " + config.label);
        // An empty result means the address is not allowed, and the request ends here.
        config.url = app_url_for_path(args.at("url").get<std::string>());
        if (config.url.empty())
            return std::unexpected("Indirizzo non consentito per una finestra: " + args.at("url").dump());
        config.title = args.value("title", std::string(""));
        config.width = args.value("width", 800);
        config.height = args.value("height", 600);
        // A position counts only when both halves are present. With x at 100 and no y, the x is
        // dropped and the window is centred.
        if (args.contains("x") && args.contains("y")) {
            config.x = args.at("x").get<int>();
            config.y = args.at("y").get<int>();
        } else {
            config.center = true;
        }
        // Missing options take the defaults given here. Fields not read from the arguments, such
        // as max_width and closable, keep the values WindowConfig starts with.
        config.min_width = args.value("minWidth", 0);
        config.min_height = args.value("minHeight", 0);
        config.resizable = args.value("resizable", true);
        config.decorations = args.value("decorations", true);
        config.transparent = args.value("transparent", false);
        config.always_on_top = args.value("alwaysOnTop", false);
        config.visible = args.value("visible", true);
        config.focus = args.value("focus", true);
        config.skip_taskbar = args.value("skipTaskbar", false);
        auto created = create_window(config);
        if (!created) return std::unexpected(created.error());
        return Json(nullptr);
    });
}

}  // namespace plinthwick::shell
