#include "app/application.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "agent/agent_commands.hpp"
#include "agent/orphan_reaper.hpp"
#include "agent/runtime_commands.hpp"
#include "app/app_menu.hpp"
#include "app/desktop_notify.hpp"
#include "app/menu_events.hpp"
#include "app/persona_window.hpp"
#include "common/event_names.hpp"
#include "desktop/desktop_commands.hpp"
#include "env/env_status.hpp"
#include "env/places.hpp"
#include "ipc/errors.hpp"
#include "shell/folder_dialog.hpp"
#include "shell/media_commands.hpp"
#include "shell/origin.hpp"
#include "speech/dictation_commands.hpp"
#include "speech/speech_models.hpp"
#include "store/store_commands.hpp"
#include "terminal/terminal_commands.hpp"
#include "update/update_commands.hpp"

namespace plinthwick::app {

Application::Application(AppPaths paths, const AppContext& context)
    : paths_(std::move(paths)),
      context_(context),
      commands_(ipc::CommandTable::standard()),
      dispatcher_(commands_, runtime_),
      shell_(std::make_unique<shell::Shell>(paths_, context.assets, *this)) {
    register_managed_state();
    bind_commands();
}

void Application::register_managed_state() {
    auto places = env::places_from_environment(paths_.resources_dir, PLINTHWICK_REPO_ROOT);
    pi_state_ = std::make_unique<agent::PiState>(std::move(places), *shell_);
    hooks_.quit_agent_hosts = [this] { pi_state_->quit_hosts(); };
    env_probe_ = std::make_unique<env::StatusProbe>(pi_state_->places());
    tool_installer_ = std::make_unique<env::ToolInstaller>(*shell_, *env_probe_);
    media_consent_ = std::make_unique<shell::MediaConsent>(pi_state_->places().product_dir / "media-consent.json");
    shell_->set_media_consent(media_consent_.get());

    // The engine keeps its sink for the process's life; the shell outlives it
    // (neither is ever destroyed), so the handle does not own the shell.
    std::shared_ptr<EventSink> sink(std::shared_ptr<void>(), shell_.get());
    calls::EngineOptions call_options;
    call_options.media_gate = [consent =
                                   media_consent_.get()](const std::string& kind) -> std::expected<void, std::string> {
        auto status = consent->request(*shell::media_kind_named(kind));
        if (status == shell::MediaStatus::granted || status == shell::MediaStatus::on_demand) return {};
        return std::unexpected("NotAllowedError");
    };
    native_calls_ =
        std::make_unique<calls::NativeCalls>(calls::Engine::create(std::move(sink), std::move(call_options)));
    hooks_.close_all_native_calls = [this] { native_calls_->close_all(); };
    terminals_ =
        std::make_unique<terminal::TerminalState>(std::shared_ptr<EventSink>(std::shared_ptr<void>(), shell_.get()),
                                                  terminal::login_shell_options(pi_state_->places()));
    hooks_.close_all_terminals = [this] { terminals_->close_all(); };

    input_state_ = std::make_shared<desktop::InputStateReader>();
    tobbin_ = std::make_unique<desktop::TobbinState>();
    tray_ = std::make_unique<AppTray>(
        *shell_, AppTray::Actions{[this] { restore_main_desktop_window(); }, [this] { quit_desktop_app_from_handle(); },
                                  [this] { open_persona_chat(); }});
    dictation_ = std::make_unique<speech::Dictation>(
        *shell_, speech::DictationOptions{.model_roots = speech::model_roots(paths_.data_dir)});
}

// Each subsystem binds its own commands; those left unbound answer that they
// are not available yet. The store's commands are bound by the setup hook,
// once it is open.
void Application::bind_commands() {
    desktop::bind_desktop_commands(commands_, std::make_shared<shell::FolderDialog>(), input_state_);
    native_calls_->bind_commands(commands_);
    agent::bind_agent_commands(commands_, *pi_state_);
    agent::bind_runtime_commands(commands_, *env_probe_, *tool_installer_, *pi_state_);
    bind_menu_commands(commands_, *shell_);
    tray_->bind_commands(commands_);
    bind_notify_commands(commands_, *shell_, [this] { restore_main_desktop_window(); });
    shell::bind_media_commands(commands_, *media_consent_);
    terminal::bind_terminal_commands(commands_, *terminals_);
    desktop::bind_tobbin_commands(commands_, *tobbin_, *shell_);
    speech::bind_dictation_commands(commands_, *dictation_);
    update::bind_update_commands(commands_, updater_, [this] { quit_desktop_app_from_handle(); });
}

std::expected<void, std::string> Application::setup() {
    // 1. The local store, and its commands.
    auto storage = store::PersistentStorage::install(paths_.data_dir, *shell_);
    if (!storage) return std::unexpected("Impossibile aprire l'archivio locale: " + storage.error());
    storage_ = std::move(*storage);
    store::bind_store_commands(commands_, *storage_);

    // 2. The main window (shown when its page has first loaded).
    if (auto built = build_main_window(); !built) return built;

    // 3. The persona window "desktop-avatar" (its chat request state is
    // bound with the commands).
    if (auto installed = install_persona_window(*shell_); !installed) return installed;

    // 4. Agent hosts left behind by earlier runs, reaped off the main thread
    // so the process scan never delays the first window.
    try {
        std::thread([places = pi_state_->places()] { agent::reap_orphan_pi_hosts(places); }).detach();
    } catch (const std::system_error& error) {
        return std::unexpected(std::string("cannot start the agent host reaper thread: ") + error.what());
    }

    // 5. The application menu bar (its clicks come to handle_menu_event).
    if (auto installed = install_native_menu(*shell_); !installed) return installed;

    // 6. The trackpad room-swipe monitor: not built yet.

    // 7. The tray icon, its menu and its animation thread.
    return tray_->install();
}

std::expected<void, std::string> Application::build_main_window() {
    if (shell_->has_window("main")) return {};
    // The media-permission prompts of the web view are installed here once
    // that subsystem exists.
    return shell_->create_window(context_.main_window);
}

void Application::use_mock_capture_devices() {
    shell_->use_mock_capture_devices();
    media_consent_->use_status_source([](shell::MediaKind) { return shell::MediaStatus::granted; });
    native_calls_->engine()->use_test_sources();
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

void Application::open_app_link(const std::string& link) {
    auto path = shell::app_link_path(link);
    if (path) {
        shell::post_to_main([this, path = *path] {
            if (shell_->has_window("main")) {
                shell_->emit_to("main", events::app_link, Json{{"path", path}});
                return;
            }
            shell::WindowConfig config = context_.main_window;
            config.url = shell::app_url_for_path(path);
            (void)shell_->create_window(config);
        });
    }
    restore_main_desktop_window();
}

// A destroyed web view fires no page-hide, so the page never says goodbye:
// its desktop runner would stay registered and its calls open. The page is
// told it closes and given a moment to send its keep-alive calls, which
// outlive it; an unanswering page does not hold the exit up.
constexpr std::string_view page_closes_script =
    "window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));"
    "await new Promise((resolve) => setTimeout(resolve, 300));"
    "return true;";
constexpr guint page_goodbye_limit_ms = 1500;

void Application::tell_main_page_it_closes(std::function<void()> then) {
    if (!shell_->has_window("main")) {
        then();
        return;
    }
    auto finish = std::make_shared<std::function<void()>>(std::move(then));
    auto once = [finish] {
        if (!*finish) return;
        auto next = std::move(*finish);
        *finish = nullptr;
        next();
    };
    shell_->evaluate("main", std::string(page_closes_script),
                     [once](const std::expected<Json, std::string>&) { once(); });
    g_timeout_add(
        page_goodbye_limit_ms,
        +[](gpointer data) {
            std::unique_ptr<std::function<void()>> call(static_cast<std::function<void()>*>(data));
            (*call)();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(once));
}

void Application::quit_desktop_app_from_handle() {
    if (hooks_.quit_agent_hosts) hooks_.quit_agent_hosts();
    shell::post_to_main([this] {
        tell_main_page_it_closes([this] {
            auto labels = shell_->window_labels();
            for (const auto& label : labels) shell_->hide(label);
            for (const auto& label : shell_->window_labels()) shell_->destroy(label);
            gtk_main_quit();
        });
    });
}

void Application::handle_menu_event(std::string_view id) {
    if (is_tray_menu_id(id)) return;
    if (id == "inspect") {
        shell_->open_inspector("main");
    } else if (id == "file-reload") {
        shell_->reload("main");
    } else {
        shell_->emit_all(events::native_menu, Json(std::string(id)));
    }
}

void Application::open_persona_chat() {
    desktop::request_tobbin_chat(*tobbin_, *shell_, Json::object());
}

void Application::exiting() {
    if (hooks_.close_all_native_calls) hooks_.close_all_native_calls();
    native_calls_->engine()->finish_preparing();
    // The run loop also ends without quit_desktop_app_from_handle (the menu's
    // Quit is the shell's own exit); no host may outlive the application.
    if (hooks_.quit_agent_hosts) hooks_.quit_agent_hosts();
    if (hooks_.close_all_terminals) hooks_.close_all_terminals();
    dictation_->stop();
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
        // Once the window is up, so that a first call does not wait for the
        // media library and the connection's certificate.
        native_calls_->engine()->prepare();
    }
}

// The main window is only hidden, so its page stays loaded and "pagehide"
// never comes: the page hears of the close to end what must not outlive the
// window (its calls).
constexpr std::string_view main_window_closed_script =
    "window.dispatchEvent(new Event('plinthwick-main-window-closed')); return true;";

bool Application::close_requested(std::string_view label) {
    if (label != "main") return false;
    shell_->hide("main");
    shell_->evaluate("main", std::string(main_window_closed_script), [](const std::expected<Json, std::string>&) {});
    return true;
}

bool Application::invoke(ipc::Invoke invoke) {
    return dispatcher_.dispatch(std::move(invoke));
}

}  // namespace plinthwick::app
