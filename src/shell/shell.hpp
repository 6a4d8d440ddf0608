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
#include "shell/image_store.hpp"
#include "shell/open_dialogs.hpp"
#include "shell/resource_ids.hpp"
#include "shell/window_config.hpp"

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
    // A menu whose chosen action items go to `chosen` (a tray's). The caller
    // owns it and lets it go with free_own_menu.
    std::expected<GtkWidget*, std::string> build_own_menu(const Json& items,
                                                          std::function<void(const std::string& id)> chosen);
    static void free_own_menu(GtkWidget* menu);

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
    using Operation = std::function<std::expected<Json, std::string>(ShellWindow& caller, const Json& args)>;
    using OperationResult = std::expected<Json, ipc::CommandError>;
    using OperationDone = std::function<void(OperationResult)>;
    // An operation that answers later (a dialog), never blocking the main loop.
    using AsyncOperation = std::function<void(ShellWindow& caller, const Json& args, OperationDone done)>;

    ShellWindow* find(std::string_view label) const;
    ShellWindow* target_of(ShellWindow& caller, const Json& args);
    std::expected<ShellWindow*, std::string> build_window(const WindowConfig& config, WebKitWebView* related);
    void run_operation(ShellWindow& caller, const std::string& name, const Json& args, OperationDone done);
    OperationResult run_sync_operation(ShellWindow& caller, const std::string& name, const Json& args);
    void register_operations();
    void register_app_listener_operations();
    void register_window_operations();
    void register_menu_operations();
    void register_dialog_operations();
    void register_image_operations();
    void register_notification_operations();
    void register_tray_operations();

    // A channel to the page of `window` for the channel argument {"__plinthwickChannel": id}
    // of a shell operation; messages for a page that has since reloaded are dropped.
    std::shared_ptr<ipc::Channel> page_channel(const ShellWindow& window, std::uint64_t id);

    // Tray icons pages built (tray.*), by tray id; those of a window go with
    // it, and every one with the shell (empty label).
    void close_trays(const std::string& window_label);
    // Defined with the tray operations; shared so this header needs no tray type.
    struct PageTray;
    std::map<std::string, std::shared_ptr<PageTray>, std::less<>> trays_;
    std::uint64_t next_tray_serial_ = 1;
    std::expected<PageTray*, std::string> page_tray(const Json& args) const;
    // A menu shown by a tray outlives its resource until no tray shows it.
    bool tray_shows_menu(GtkWidget* menu) const;
    void set_tray_menu(PageTray& tray, GtkWidget* menu);

    AppPaths paths_;
    const AssetTable& assets_;
    ShellDelegate& delegate_;
    WebKitWebContext* context_ = nullptr;
    std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows_;
    std::map<std::string, Operation, std::less<>> operations_;
    std::map<std::string, AsyncOperation, std::less<>> async_operations_;
    // Menus pages built, by resource id: the GtkMenu (referenced) and the
    // label of the window whose page built it (they go with the window).
    struct PageMenu {
        GtkWidget* menu;
        std::string window_label;
    };
    std::map<std::uint64_t, PageMenu> menus_;
    void close_menu(std::uint64_t id);
    std::expected<GtkWidget*, std::string> page_menu(const Json& args) const;
    bool is_page_menu(GtkWidget* menu) const;
    void register_menu_item_operations();
    void register_menu_bar_operations();
    // The menu every window shows as its menu bar (0: none) unless the window
    // has one of its own; windows built later get it too.
    std::uint64_t app_menu_ = 0;
    // The main window's own bar (set_main_menu), under the page menus: a page's
    // window or application menu takes its place while there is one.
    std::uint64_t main_menu_ = 0;
    void set_app_menu(std::uint64_t id);
    // Rebuilds the window's bar from the menu it shows; after every change of that menu.
    void refresh_menu_bar(ShellWindow& window);
    void refresh_menu_bars(std::uint64_t id);
    GdkPixbuf* menu_icon(std::uint64_t image_id) const;
    std::function<GdkPixbuf*(std::uint64_t)> image_lookup() const;
    ResourceIds resource_ids_;
    ImageStore images_{resource_ids_};
    OpenDialogs dialogs_{resource_ids_};
    // The notification centre the page operations and notify_desktop share.
    std::shared_ptr<NotificationCenter> notifications_;

    const MediaConsent* media_consent_ = nullptr;
    bool mock_capture_ = false;
    std::atomic<bool> tracing_ = false;
    std::mutex trace_mutex_;
    std::vector<std::chrono::steady_clock::time_point> trace_;
};

}  // namespace plinthwick::shell
