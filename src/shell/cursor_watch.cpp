#include "shell/cursor_watch.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

bool follows_cursor(const ShellWindow& window) {
    return window.listening.contains(std::string(cursor_moved_event));
}

// The pointer in the window's page pixels, or null when the window is not on screen. One query of the
// pointer relative to the window (on X11 a single round trip to the server, where the pointer and the
// window's origin read apart took two).
Json cursor_in_window(const ShellWindow& window, GdkDevice* pointer) {
    GdkWindow* gdk = gtk_widget_get_mapped(window.window) ? gtk_widget_get_window(window.window) : nullptr;
    if (!gdk || !pointer) return nullptr;
    int x = 0, y = 0;
    gdk_window_get_device_position(gdk, pointer, &x, &y, nullptr);
    const int scale = std::max(1, gtk_widget_get_scale_factor(window.window));
    return Json{{"x", static_cast<double>(x) / scale}, {"y", static_cast<double>(y) / scale}};
}

}  // namespace

CursorWatch::CursorWatch(const WindowMap& windows, Deliver deliver) : windows_(windows), deliver_(std::move(deliver)) {}

CursorWatch::~CursorWatch() {
    if (source_ != 0) g_source_remove(source_);
}

void CursorWatch::listener_added(std::string_view label) {
    if (auto found = heard_.find(label); found != heard_.end()) heard_.erase(found);
    if (source_ != 0) return;
    source_ = g_timeout_add(
        cursor_poll_ms,
        +[](gpointer data) -> gboolean {
            auto& watch = *static_cast<CursorWatch*>(data);
            if (watch.poll()) return G_SOURCE_CONTINUE;
            watch.source_ = 0;
            return G_SOURCE_REMOVE;
        },
        this);
}

bool CursorWatch::poll() {
    bool listened = false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    std::map<std::string, Json, std::less<>> heard;
    for (const auto& [label, window] : windows_) {
        if (!follows_cursor(*window)) continue;
        listened = true;
        auto position = cursor_in_window(*window, pointer);
        // A hidden window hears the pointer again once it is shown.
        if (position.is_null()) continue;
        auto last = heard_.find(label);
        if (last == heard_.end() || last->second != position) deliver_(label, position);
        heard.emplace(label, std::move(position));
    }
    heard_ = std::move(heard);
    return listened;
}

}  // namespace plinthwick::shell
