#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "agent/pi_state.hpp"
#include "app/app_tray.hpp"
#include "calls/native_calls.hpp"
#include "common/app_paths.hpp"
#include "desktop/board_drag_buttons.hpp"
#include "desktop/tobbin_chat.hpp"
#include "env/env_status.hpp"
#include "env/tool_install.hpp"
#include "ipc/command_table.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/task_runtime.hpp"
#include "shell/assets.hpp"
#include "shell/media_access.hpp"
#include "shell/shell.hpp"
#include "shell/window_config.hpp"
#include "speech/dictation.hpp"
#include "store/persistent_storage.hpp"
#include "terminal/terminal_state.hpp"
#include "update/update_install.hpp"

namespace plinthwick::app {

// The generated application context: fixed at build time, produced once at
// start-up.
struct AppContext {
    shell::WindowConfig main_window;
    shell::AssetTable assets;
};

// What the shell-level hooks call into the subsystems. Each stays empty
// until its subsystem is registered, and the hook then skips it.
struct SubsystemHooks {
    // The call engine's close_all: every peer and local track closed.
    std::function<void()> close_all_native_calls;
    // On quit: kills every agent host's process group, busy slot or not, so
    // that no host outlives the application.
    std::function<void()> quit_agent_hosts;
    // On quit: every terminal's shell and foreground job killed.
    std::function<void()> close_all_terminals;
};

// The running application: owns the windows, the command table and the
// managed state, and implements the shell-level hooks.
class Application final : public shell::ShellDelegate {
public:
    Application(AppPaths paths, const AppContext& context);

    // The setup hook: runs once when the run loop starts. The first failing
    // step's error is returned.
    std::expected<void, std::string> setup();

    void restore_main_desktop_window();
    // A link of the application's own scheme the desktop handed over (from
    // a mail, a browser): the main window comes forward and its page opens
    // the link's path. Anything but such a link only restores the window.
    void open_app_link(const std::string& link);
    // Test builds: WebKit's stand-in camera and microphone, which this
    // computer's status then answers for, and the call engine's test sources.
    void use_mock_capture_devices();
    void quit_desktop_app_from_handle();
    void handle_menu_event(std::string_view id);
    // The persona window opens its chat (the tray's "Parla con Tobbin").
    void open_persona_chat();
    // The exit run event: native calls closed, agent hosts and terminals ended.
    void exiting();

    shell::Shell& shell() { return *shell_; }
    AppTray& tray() { return *tray_; }

    // ShellDelegate
    void page_load(std::string_view label, shell::LoadEvent event) override;
    bool close_requested(std::string_view label) override;
    bool invoke(ipc::Invoke invoke) override;
    void menu_item_chosen(std::string_view id) override { handle_menu_event(id); }

private:
    std::expected<void, std::string> build_main_window();
    void tell_main_page_it_closes(std::function<void()> then);
    void register_managed_state();
    void bind_commands();

    AppPaths paths_;
    const AppContext& context_;
    ipc::CommandTable commands_;
    ipc::TaskRuntime runtime_;
    ipc::Dispatcher dispatcher_;
    std::unique_ptr<shell::Shell> shell_;
    // Managed state, in its registration order.
    std::unique_ptr<agent::PiState> pi_state_;
    std::unique_ptr<env::StatusProbe> env_probe_;
    std::unique_ptr<env::ToolInstaller> tool_installer_;
    std::unique_ptr<shell::MediaConsent> media_consent_;
    std::unique_ptr<calls::NativeCalls> native_calls_;
    std::unique_ptr<terminal::TerminalState> terminals_;
    std::shared_ptr<desktop::InputStateReader> input_state_;
    std::unique_ptr<store::PersistentStorage> storage_;
    std::unique_ptr<desktop::TobbinState> tobbin_;
    std::unique_ptr<AppTray> tray_;
    std::unique_ptr<speech::Dictation> dictation_;
    update::UpdateInstaller updater_;
    SubsystemHooks hooks_;
    std::atomic<bool> main_shown_once_ = false;
};

}  // namespace plinthwick::app
