#include "app/application.hpp"

#include <gtk/gtk.h>

#include "app/menu_events.hpp"
#include "store/store_commands.hpp"

namespace plinthwick::app {

Application::Application(AppPaths paths, const AppContext& context)
    : paths_(std::move(paths)),
      context_(context),
      commands_(ipc::CommandTable::standard()),
      dispatcher_(commands_, runtime_),
      shell_(std::make_unique<shell::Shell>(paths_, context.assets, *this)) {
    // Each subsystem attaches its command bodies here with its
    // bind_<area>_commands(commands_, ...) (paths_ and *shell_ as its EventSink
    // are at hand); commands left unbound answer that they are not available yet.
    // The store's commands are bound by the setup hook, once it is open.
}

std::expected<void, std::string> Application::setup() {
    // 1. The local store, and its commands.
    auto storage = store::PersistentStorage::install(paths_.data_dir, *shell_);
    if (!storage) return std::unexpected("Impossibile aprire l'archivio locale: " + storage.error());
    storage_ = std::move(*storage);
    store::bind_store_commands(commands_, *storage_);

    // 2. The main window (shown when its page has first loaded).
    if (auto built = build_main_window(); !built) return built;

    // Steps whose subsystems are not built yet, in their order:
    // 3. the persona window "desktop-avatar" and its chat request state;
    // 4. the thread that reaps agent host processes of earlier runs;
    // 5. the native application menu (its clicks come to handle_menu_event);
    // 6. the trackpad room-swipe monitor;
    // 7. the tray icon, its menu and animation thread.
    return {};
}

std::expected<void, std::string> Application::build_main_window() {
    if (shell_->has_window("main")) return {};
    // The media-permission prompts of the web view are installed here once
    // that subsystem exists.
    return shell_->create_window(context_.main_window);
}

void Application::restore_main_desktop_window() {
    shell::post_to_main([this] {
        if (!shell_->has_window("main")) (void)build_main_window();
        if (!shell_->has_window("main")) return;
        shell_->unminimize("main");
        shell_->show("main");
        shell_->focus("main");
    });
}

void Application::quit_desktop_app_from_handle() {
    if (hooks_.drop_idle_agent_hosts) hooks_.drop_idle_agent_hosts();
    shell::post_to_main([this] {
        auto labels = shell_->window_labels();
        for (const auto& label : labels) shell_->hide(label);
        for (const auto& label : shell_->window_labels()) shell_->destroy(label);
        gtk_main_quit();
    });
}

void Application::handle_menu_event(std::string_view id) {
    if (is_tray_menu_id(id)) return;
    if (id == "inspect") {
        shell_->open_inspector("main");
    } else if (id == "file-reload") {
        shell_->reload("main");
    } else {
        shell_->emit_all("native-menu", Json(std::string(id)));
    }
}

void Application::exiting() {
    if (hooks_.close_all_native_calls) hooks_.close_all_native_calls();
}

void Application::page_load(std::string_view label, shell::LoadEvent event) {
    if (label != "main") return;
    if (event == shell::LoadEvent::Started) {
        if (hooks_.close_all_native_calls) hooks_.close_all_native_calls();
        return;
    }
    if (!main_shown_once_.exchange(true)) {
        shell_->show("main");
        shell_->focus("main");
    }
}

bool Application::close_requested(std::string_view label) {
    if (label != "main") return false;
    shell_->hide("main");
    return true;
}

bool Application::invoke(ipc::Invoke invoke) { return dispatcher_.dispatch(std::move(invoke)); }

}  // namespace plinthwick::app
