/*
 * Describes the persona window and creates it through the shell. install_persona_window asks GDK
 * whether the screen is composited, which decides transparency, then adds a position worked out
 * from the primary monitor's work area. GTK must be initialised first, since the display comes
 * from GDK.
 */
#include "app/persona_window.hpp"

#include <gtk/gtk.h>

#include "desktop/tobbin_chat.hpp"
#include "shell/origin.hpp"

namespace plinthwick::app {

shell::WindowConfig persona_window_config(bool composited) {
    shell::WindowConfig config;
    config.label = std::string(desktop::tobbin_window_label);
    config.url = std::string(shell::app_origin) + "/desktop-avatar";
    config.title = "Tobbin";
    // Equal minimum, initial and maximum sizes keep the window from being resized.
    config.width = config.min_width = desktop::tobbin_avatar_width;
    config.height = config.min_height = desktop::tobbin_avatar_height;
    config.max_width = desktop::tobbin_avatar_width;
    config.max_height = desktop::tobbin_avatar_height;
    config.decorations = false;
    config.transparent = composited;
    config.always_on_top = true;
    config.on_all_workspaces = true;
    config.skip_taskbar = true;
    config.focus = false;
    return config;
}

std::expected<void, std::string> install_persona_window(shell::Shell& shell) {
    GdkDisplay* display = gdk_display_get_default();
    // This error makes Application::setup fail, and run then ends the process.
    if (!display) return std::unexpected(std::string("Nessun display per la finestra di Tobbin."));
    auto config = persona_window_config(gdk_screen_is_composited(gdk_display_get_default_screen(display)) == TRUE);
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(primary, &area);
        // The origin goes along with the size because it need not be 0,0: a primary monitor right
        // of a 1920-pixel-wide one starts at x 1920.
        auto position = desktop::tobbin_avatar_position({area.x, area.y, area.width, area.height});
        config.x = position.x;
        config.y = position.y;
    }
    return shell.create_window(config);
}

}  // namespace plinthwick::app
