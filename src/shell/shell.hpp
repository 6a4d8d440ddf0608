#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.hpp"
#include "common/event_sink.hpp"
#include "common/json.hpp"
#include "ipc/dispatcher.hpp"
#include "shell/assets.hpp"
#include "shell/cursor_watch.hpp"
#include "shell/downloads.hpp"
#include "shell/image_store.hpp"
#include "shell/open_dialogs.hpp"
#include "shell/operation_table.hpp"
#include "shell/page_menus.hpp"
#include "shell/page_trays.hpp"
#include "shell/resource_ids.hpp"
#include "shell/window_config.hpp"
#include "shell/work_area_watch.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GdkPixbuf GdkPixbuf;

namespace plinthwick::shell {

// Runs `task` on the main thread's event loop, in posting order. Callable
// from any thread.
void post_to_main(std::function<void()> task);

enum class LoadEvent { Started, Finished };

// What the application decides about its windows; the shell asks it.
class ShellDelegate {
public:
    virtual ~ShellDelegate() = default;
    virtual void page_load(std::string_view label, LoadEvent event) = 0;
    // True when the close is prevented (the window is then the delegate's business).
    virtual bool close_requested(std::string_view label) = 0;
    // An IPC command from a page; false when the name is not a command.
    virtual bool invoke(ipc::Invoke invoke) = 0;
    // An item of a menu a page built (menu.new) was chosen.
    virtual void menu_item_chosen(std::string_view id) = 0;
};

// The window the main page opens for the cameras of a call (window.open).
inline constexpr std::string_view call_camera_label = "call-cameras";

struct ShellWindow;
class NotificationCenter;
class MediaConsent;

// The GTK/WebKitGTK side: one web context with one persistent data store for
// every window, the application's scheme, the windows by label, the page API
// and its capability checks, and event delivery to the pages.
class Shell final : public EventSink {
public:
    Shell(const AppPaths& paths, const AssetTable& assets, ShellDelegate& delegate);
    ~Shell() override;

    // Answers the capture requests of the pages of "main" and "call-cameras"
    // from then on. Main thread only from here on.
    void set_media_consent(const MediaConsent* consent) { media_consent_ = consent; }
    // WebKit's stand-in camera and microphone in windows built later (test builds).
    void use_mock_capture_devices() { mock_capture_ = true; }
    const MediaConsent* media_consent() const { return media_consent_; }

    std::expected<void, std::string> create_window(const WindowConfig& config);
    bool has_window(std::string_view label) const;
    std::vector<std::string> window_labels() const;
    void show(std::string_view label);
    void hide(std::string_view label);
    void focus(std::string_view label);
    void unminimize(std::string_view label);
    void destroy(std::string_view label);
    // What the window's close button does (the close may be prevented).
    void request_close(std::string_view label);
    void reload(std::string_view label);
    void open_inspector(std::string_view label);
    bool is_visible(std::string_view label) const;
    // The window's GTK window, or null (for the application's test hooks).
    GtkWidget* gtk_window(std::string_view label) const;
    std::string current_uri(std::string_view label) const;

    // Runs a script as the body of an async function in the page's world and
    // answers its JSON result (a test and benchmark hook).
    void evaluate(std::string_view label, const std::string& function_body,
                  std::function<void(std::expected<Json, std::string>)> done);

    // The application's own menus, which no page sees or changes. Items are in
    // the page-menu form (docs/page-api.md), with "accelerator" texts.
    // The main window's menu bar, also when that window is built again; a
    // chosen action item goes to the delegate, as a page menu's does. When the
    // items are refused the bar in place stays.
    std::expected<void, std::string> set_main_menu(const Json& items);
    // A menu whose chosen action items go to `chosen` (a tray's), held by the caller.
    std::expected<HeldMenu, std::string> build_own_menu(const Json& items,
                                                        std::function<void(const std::string& id)> chosen);

    // A desktop notification of the application's own, which no page hears
    // of. Fails at once when no notification service answers; `clicked` gets
    // `href` on the main loop when the user clicks it (never without an href).
    std::expected<void, std::string> notify_desktop(const std::string& title, const std::string& body,
                                                    const std::string& href,
                                                    std::function<void(const std::string& href)> clicked);

    // The entries of the window's menu bar, described with their submenus
    // and bound keys, or null without a bar (a test hook).
    Json menu_bar_items(std::string_view label) const;

    // The operations of the capability table that have no body yet (a test hook).
    std::vector<std::string> unbuilt_operations() const;

    // Records when each page message arrives (for the round-trip benchmark).
    void trace_messages(bool enabled);
    std::vector<std::chrono::steady_clock::time_point> take_message_trace();

    // EventSink: from any thread; delivered on the main loop to the windows
    // whose page listens for the event.
    void emit_all(std::string_view event, const Json& payload) override;
    void emit_all_json(std::string_view event, std::string payload_json) override;
    void emit_to(std::string_view window_label, std::string_view event, const Json& payload) override;

    // Internal plumbing for the GTK callbacks.
    void handle_message(ShellWindow& window, const std::string& text, std::function<void(ipc::CommandResult)> reply);
    ShellWindow* window_with_token(std::string_view token) const;
    void window_destroyed(ShellWindow& window);
    void load_changed(ShellWindow& window, LoadEvent event);
    bool close_requested(ShellWindow& window);
    GtkWidget* open_popup(ShellWindow& opener, const std::string& uri, WebKitWebView* related);
    void deliver(std::string_view target, std::string_view event, const std::string& payload_json,
                 std::string_view source_label);
    void deliver_channel(const std::string& label, std::uint64_t generation, std::uint64_t id,
                         const std::string& message_json);

private:
    using OperationResult = std::expected<Json, ipc::CommandError>;
    using OperationDone = OperationTable::Done;

    ShellWindow* find(std::string_view label) const;
    ShellWindow* window_of_view(WebKitWebView* view) const;
    ShellWindow* target_of(ShellWindow& caller, const Json& args);
    void close_drag_previews_of(const std::string& opener);
    std::expected<ShellWindow*, std::string> build_window(const WindowConfig& config, WebKitWebView* related);
    void run_operation(ShellWindow& caller, const std::string& name, const Json& args, OperationDone done);
    OperationResult run_sync_operation(ShellWindow& caller, const std::string& name, const Json& args);
    void register_operations();
    void register_app_listener_operations();
    void register_window_operations();
    void register_resource_operations();

    // A channel to the page of `window` for the channel argument {"__plinthwickChannel": id}
    // of a shell operation; messages for a page that has since reloaded are dropped.
    std::shared_ptr<ipc::Channel> page_channel(const ShellWindow& window, std::uint64_t id);

    AppPaths paths_;
    const AssetTable& assets_;
    ShellDelegate& delegate_;
    GObjectPtr<WebKitWebContext> context_;
    WindowMap windows_;
    OperationTable operations_;
    ResourceIds resource_ids_;
    ImageStore images_{resource_ids_};
    OpenDialogs dialogs_{resource_ids_};
    Downloads downloads_{
        dialogs_, [this](WebKitWebView* view) { return window_of_view(view); },
        [this](const std::string& label, const Json& payload) { emit_to(label, download_settled_event, payload); }};
    PageMenus menus_{windows_, delegate_, images_, resource_ids_};
    PageTrays trays_{images_, menus_};
    CursorWatch cursor_watch_{windows_, [this](const std::string& label, const Json& position) {
                                  deliver(label, cursor_moved_event, position.dump(), "native");
                              }};
    WorkAreaWatch work_area_watch_{
        windows_, [this](const std::string& label) { deliver(label, work_area_changed_event, "null", "native"); }};
    // The notification centre the page operations and notify_desktop share.
    std::shared_ptr<NotificationCenter> notifications_;

    const MediaConsent* media_consent_ = nullptr;
    bool mock_capture_ = false;
    std::atomic<bool> tracing_ = false;
    std::mutex trace_mutex_;
    std::vector<std::chrono::steady_clock::time_point> trace_;
};

}  // namespace plinthwick::shell
