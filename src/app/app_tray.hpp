#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "desktop/tray_status.hpp"
#include "ipc/command_table.hpp"
#include "shell/shell.hpp"
#include "shell/tray_icon.hpp"

namespace plinthwick::app {

// The application's tray icon "main": a menu to open the main window, talk
// to the persona and reach the projects whose runs are going on, a tooltip,
// and a pulse of the icon while work runs. The web UI keeps it up to date
// through set_tray_status. Main thread, but for the animation thread.
class AppTray {
public:
    struct Actions {
        std::function<void()> restore_main_window;
        std::function<void()> quit;
        std::function<void()> open_persona_chat;
    };

    AppTray(shell::Shell& shell, Actions actions);
    ~AppTray();
    AppTray(const AppTray&) = delete;
    AppTray& operator=(const AppTray&) = delete;

    // The icon with the first frame, the menu for no project, the tooltip,
    // and the animation thread.
    std::expected<void, std::string> install();

    // The body of set_tray_status {busy, projects, labels?}: null, or the
    // error's text. A report that changes nothing touches nothing.
    ipc::CommandResult set_tray_status(const Json& args);
    // Binds set_tray_status; the tray must outlive the table's use.
    void bind_commands(ipc::CommandTable& table);

    // A click on a tray menu item; false when the id is not the tray's.
    bool handle_menu_event(std::string_view id);

    // What the tray shows (a test hook): {tooltip, items, frame, menuBuilds}.
    Json describe() const;

private:
    void animate();
    void show_frame(std::size_t index);

    shell::Shell& shell_;
    Actions actions_;
    desktop::TrayRuntime runtime_;
    std::unique_ptr<shell::TrayIcon> icon_;
    shell::HeldMenu menu_;
    Json menu_items_;
    std::string tooltip_;
    std::size_t shown_frame_ = 0;
    std::size_t menu_builds_ = 0;
};

}  // namespace plinthwick::app
