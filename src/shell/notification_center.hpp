#pragma once

// The notifications pages post through the shell (libnotify), and the
// application's own ones, with what the
// desktop has no notion of kept here for the shell's lifetime: channels,
// action types, scheduled (pending) notifications and the listeners pages
// registered. Main thread only; the calls to the notification daemon run on
// one worker thread, in the order they were asked for, and answer back on the
// main loop.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.hpp"
#include "ipc/dispatcher.hpp"
#include "shell/notification_request.hpp"
#include "shell/operation_table.hpp"

typedef struct _NotifyNotification NotifyNotification;
typedef struct _GThreadPool GThreadPool;

namespace plinthwick::shell {

class NotificationCenter final : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Result = std::expected<Json, std::string>;
    using Done = std::function<void(Result)>;
    using WindowExists = std::function<bool(std::string_view label)>;

    explicit NotificationCenter(WindowExists window_exists);
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // A channel to the page of a window for a listener's channel id.
    using PageChannelOpener = std::function<std::shared_ptr<ipc::Channel>(const ShellWindow&, std::uint64_t)>;
    // notification.*: the operations pages reach the centre by (it must be held by a shared_ptr).
    void register_operations(OperationTable& operations, PageChannelOpener open_channel);

    // Posts now, or keeps it pending until its schedule; `done` once the
    // daemon took it (or it is pending).
    void notify(const Json& args, Done done);
    // Every entry is checked before any is posted; `done` when all were handed over.
    void batch(const Json& args, Done done);
    Json pending() const;
    // {notifications: ids} or nothing (every pending one).
    void cancel(const Json& args);
    Json active() const;
    // {notifications: ids or [{id}]} or nothing (every active one).
    void remove_active(const Json& args, Done done);

    Result create_channel(const Json& args);
    void delete_channel(const Json& args);
    Json channels() const;
    Result register_action_types(const Json& args);

    // A page's listener for "actionPerformed" or "notification"; answers its id.
    struct ListenerOwner {
        std::string window_label;
        std::uint64_t generation = 0;
        std::uint64_t channel_id = 0;
    };
    Result add_listener(const std::string& event, ListenerOwner owner, std::shared_ptr<ipc::Channel> channel);
    // {event, channelId | id}, among the listeners of that window.
    Result remove_listener(const Json& args, const std::string& window_label);

    // A notification the application raises itself, apart from the pages':
    // no listener hears of it and it is never among the active ones. Fails at
    // once when no notification service answers; `clicked` gets `href` on the
    // main loop when the user clicks the notification (never without an href).
    using Clicked = std::function<void(const std::string& href)>;
    Result post_native(const std::string& title, const std::string& body, const std::string& href, Clicked clicked);

    // From the libnotify signals (main loop).
    void closed(std::int64_t id, NotifyNotification* handle);
    void action_invoked(std::int64_t id, NotifyNotification* handle, const Json& notification,
                        const std::string& action_key);
    void native_closed(std::int64_t id, NotifyNotification* handle);
    void native_action(std::int64_t id, NotifyNotification* handle, const std::string& action_key);

    // What posting hands to the daemon, resolved when the page asked.
    struct Delivery {
        std::string title;
        std::string body;
        std::string icon;
        int urgency = -1;  // a NotifyUrgency, or -1 for the daemon's default
        bool silent = false;
        std::vector<std::pair<std::string, std::string>> actions;  // id, button text
    };

private:
    struct Pending {
        Json described;
        Delivery delivery;
        WallClock::time_point at;
        unsigned source = 0;
    };
    // One reference to a notification; it goes on a later turn of the main loop.
    using Handle = std::shared_ptr<NotifyNotification>;
    struct Posted {
        Json described;
        Handle handle;
        bool shown = false;
    };
    struct Channel {
        Json described;
        int urgency = -1;
    };
    struct Native {
        Handle handle;
        std::string href;
        Clicked clicked;
    };
    struct Listener {
        std::string event;
        ListenerOwner owner;
        std::shared_ptr<ipc::Channel> channel;
    };

    std::expected<Delivery, std::string> prepare(const NotificationRequest& request) const;
    // The page's id, or a free one that is not among `taken` (then added to it).
    std::int64_t assign_id(const NotificationRequest& request, std::set<std::int64_t>& taken);
    // Every entry is checked before any is posted.
    void submit_all(const Json& items, Done done);
    void submit(const NotificationRequest& request, Json described, Delivery delivery, Done done);
    void post(std::int64_t id, Json described, Delivery delivery, Done done);
    void shown(std::int64_t id, NotifyNotification* handle, const Json& described, const Result& result, Done done);
    void schedule(std::int64_t id, Json described, Delivery delivery, WallClock::time_point at);
    void arm(std::int64_t id);
    void due(std::int64_t id);
    void drop_pending(std::int64_t id);
    void forget(std::int64_t id);
    void native_shown(std::int64_t id, NotifyNotification* handle, const Result& result);
    void forget_native(std::int64_t id, NotifyNotification* handle);
    // Closes them on the daemon; they were forgotten already.
    void close_on_daemon(std::vector<Handle> handles, Done done);
    void send(std::string_view event, const Json& message);
    void run_on_worker(std::function<void()> task);

    WindowExists window_exists_;
    GThreadPool* worker_ = nullptr;
    std::map<std::int64_t, Pending> pending_;
    std::map<std::int64_t, Posted> posted_;
    std::map<std::string, Channel> channels_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> action_types_;
    std::map<std::uint64_t, Listener> listeners_;
    std::map<std::int64_t, Native> native_;
    std::int64_t next_id_ = 1;
    std::int64_t next_native_ = 1;
    std::uint64_t next_listener_ = 1;
};

}  // namespace plinthwick::shell
