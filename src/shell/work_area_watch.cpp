/*
 * Turns GTK, GDK and X11 signals about monitors, scale and panels into calls of deliver_ with a
 * window's label. The first listener_added() hooks up the display through watch_display(), and a
 * call also hooks the given window unless that was done before. Display-wide signals end in
 * changed(), which goes through windows_ and picks the listening ones, while a window's own moves
 * end in configured(), which delivers to that one label. The handlers hold a bare pointer to this
 * object, so the destructor has to disconnect them.
 */
#include "shell/work_area_watch.hpp"

#include <gdk/gdkx.h>

#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

bool listens(const ShellWindow& window) {
    return window.listening.contains(std::string(work_area_changed_event));
}

// A window manager announces the work area in the root window's _NET_WORKAREA.
GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data) {
    // The type is tested before xproperty is read, because XEvent is a union and that member is
    // valid for PropertyNotify alone.
    const auto* event = static_cast<XEvent*>(native);
    if (event->type == PropertyNotify &&
        event->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(), "_NET_WORKAREA"))
        static_cast<WorkAreaWatch*>(data)->changed();
    // Lets GDK go on handling the event; removing it here would hide property changes from other
    // code.
    return GDK_FILTER_CONTINUE;
}

void on_change(gpointer data) {
    static_cast<WorkAreaWatch*>(data)->changed();
}

}  // namespace

WorkAreaWatch::WorkAreaWatch(const WindowMap& windows, Deliver deliver)
    : windows_(windows), deliver_(std::move(deliver)) {}

WorkAreaWatch::~WorkAreaWatch() {
    // listener_added() calls watch_display() before it connects anything, so without watching_
    // there is nothing to undo.
    if (!watching_) return;
    GdkDisplay* display = gdk_display_get_default();
    g_signal_handlers_disconnect_by_data(display, this);
    g_signal_handlers_disconnect_by_data(gdk_display_get_default_screen(display), this);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        g_signal_handlers_disconnect_by_data(gdk_display_get_monitor(display, i), this);
    for (const auto& [label, window] : windows_) g_signal_handlers_disconnect_by_data(window->window, this);
    if (root_filtered_) gdk_window_remove_filter(root_filtered_, on_root_event, this);
}

void WorkAreaWatch::listener_added(const ShellWindow& window) {
    watch_display();
    // Handlers are matched by this pointer, so a window whose page listens twice is not connected
    // twice.
    if (g_signal_handler_find(window.window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this) != 0) return;
    struct Handler {
        static gboolean configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
            auto& watch = *static_cast<WorkAreaWatch*>(data);
            // The window's centre decides its monitor: at x 1800 and 400 wide the centre is 2000,
            // on the second of two 1920-wide monitors side by side.
            GdkMonitor* monitor = gdk_display_get_monitor_at_point(
                gtk_widget_get_display(widget), event->x + event->width / 2, event->y + event->height / 2);
            watch.configured(static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "plinthwick-label")),
                             monitor);
            return FALSE;
        }
    };
    g_object_set_data_full(G_OBJECT(window.window), "plinthwick-label", g_strdup(window.label.c_str()), g_free);
    g_signal_connect(window.window, "configure-event", G_CALLBACK(Handler::configure), this);
    g_signal_connect_swapped(window.window, "notify::scale-factor", G_CALLBACK(on_change), this);
}

void WorkAreaWatch::watch_display() {
    if (watching_) return;
    watching_ = true;
    GdkDisplay* display = gdk_display_get_default();
    g_signal_connect_swapped(display, "monitor-removed", G_CALLBACK(on_change), this);
    // A monitor plugged in later needs handlers of its own before the pages are told.
    g_signal_connect(display, "monitor-added", G_CALLBACK(+[](GdkDisplay*, GdkMonitor* monitor, gpointer data) {
                         auto& watch = *static_cast<WorkAreaWatch*>(data);
                         watch.watch_monitor(monitor);
                         watch.changed();
                     }),
                     this);
    GdkScreen* screen = gdk_display_get_default_screen(display);
    g_signal_connect_swapped(screen, "monitors-changed", G_CALLBACK(on_change), this);
    g_signal_connect_swapped(screen, "size-changed", G_CALLBACK(on_change), this);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) watch_monitor(gdk_display_get_monitor(display, i));
    if (GDK_IS_X11_DISPLAY(display)) {
        root_filtered_ = gdk_screen_get_root_window(screen);
        // The new mask is added to the old one, so that events already selected on the root window
        // keep coming.
        gdk_window_set_events(root_filtered_, static_cast<GdkEventMask>(gdk_window_get_events(root_filtered_) |
                                                                        GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(root_filtered_, on_root_event, this);
    }
}

void WorkAreaWatch::watch_monitor(GdkMonitor* monitor) {
    for (const char* property : {"notify::workarea", "notify::geometry", "notify::scale-factor"})
        g_signal_connect_swapped(monitor, property, G_CALLBACK(on_change), this);
}

void WorkAreaWatch::configured(const std::string& label, GdkMonitor* monitor) {
    // The first configure event only records the monitor. Going from A to B then delivers once,
    // and further events on B deliver nothing.
    auto [known, added] = monitor_of_.try_emplace(label, monitor);
    if (added || known->second == monitor) return;
    known->second = monitor;
    deliver_(label);
}

void WorkAreaWatch::changed() {
    for (const auto& [label, window] : windows_)
        if (listens(*window)) deliver_(label);
}

}  // namespace plinthwick::shell
