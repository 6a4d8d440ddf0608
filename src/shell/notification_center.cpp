/*
 * Shows desktop notifications through libnotify, for web pages and for the application itself, and
 * reports clicks and results back. A page's request is checked and given an id, then either parked
 * behind a GLib timer or posted: a handle is recorded, a one-thread worker does the blocking D-Bus
 * work, and the outcome returns to the main loop. The maps of pending, posted and native entries
 * are read and changed outside the worker, which sees just handles and copied data. Late signals
 * and answers carry a weak reference to the center plus id and handle, and an entry is changed
 * only when its handle is still the same one. The center must be owned by a shared_ptr before
 * anything is posted or scheduled, because those paths call weak_from_this().
 */
#include "shell/notification_center.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <libnotify/notify.h>

#include <algorithm>
#include <string>

#include "common/log.hpp"
#include "common/product.hpp"
#include "shell/shell.hpp"

namespace plinthwick::shell {

namespace {

using Result = NotificationCenter::Result;
using Delivery = NotificationCenter::Delivery;
using Weak = std::weak_ptr<NotificationCenter>;

// The key libnotify gives a click on the notification itself; pages see it as "tap".
constexpr const char* click_action = "default";

// What a libnotify signal of one posted notification carries back.
struct SignalTarget {
    // Weak, so a notification left on screen does not keep the center alive; each handler locks it
    // first and does nothing when that fails.
    Weak center;
    std::int64_t id;
    // A copy of what the page is told, so a click can still be reported after the entry has left
    // posted_. It is null for native notifications.
    Json described;
    bool native = false;  // the application's own, not a page's
};

void free_target(gpointer data) {
    delete static_cast<SignalTarget*>(data);
}

// The flag picks the map: page and native notifications are numbered by separate counters, so the
// same id can exist in both at once.
void on_closed(NotifyNotification* handle, gpointer data) {
    auto* target = static_cast<SignalTarget*>(data);
    auto center = target->center.lock();
    if (!center) return;
    if (target->native) {
        center->native_closed(target->id, handle);
    } else {
        center->closed(target->id, handle);
    }
}

void on_action(NotifyNotification* handle, char* action, gpointer data) {
    auto* target = static_cast<SignalTarget*>(data);
    auto center = target->center.lock();
    if (!center) return;
    if (target->native) {
        center->native_action(target->id, handle, action);
    } else {
        center->action_invoked(target->id, handle, target->described, action);
    }
}

// Let go of on a later turn of the main loop, whichever thread drops the last
// holder: a handle can be let go from inside one of its own signals, and never
// by the worker (its signals run on the main loop).
std::shared_ptr<NotifyNotification> hold(NotifyNotification* handle) {
    return std::shared_ptr<NotifyNotification>(
        handle, [](NotifyNotification* held) { post_to_main([held] { g_object_unref(held); }); });
}

// A new handle whose "closed" signal reaches `target`.
std::shared_ptr<NotifyNotification> new_handle(const std::string& title, const SignalTarget& target) {
    // Only the title is set here; show_on_daemon fills in body and icon later. libnotify has to be
    // initialised before this call, which post and post_native see to.
    auto handle = hold(notify_notification_new(title.c_str(), nullptr, nullptr));
    // Connected before the handle is shown, so an early close is not missed. The signal owns its
    // own heap copy of the target, deleted when the closure is destroyed along with the handle.
    g_signal_connect_data(
        handle.get(), "closed", G_CALLBACK(on_closed), new SignalTarget(target),
        +[](gpointer data, GClosure*) { free_target(data); }, static_cast<GConnectFlags>(0));
    return handle;
}

// The text of a failed D-Bus call, without the remote error's name.
std::string reason_of(GError* error, const char* fallback) {
    // The error stays owned by the caller; its message is shortened in place and then copied out.
    // Without an error object the fallback text is used.
    if (!error) return fallback;
    g_dbus_error_strip_remote_error(error);
    return error->message;
}

// Whether a notification service is there to show anything, asked on the
// caller's thread over the shared session connection (GDBus is thread-safe,
// libnotify is left to the worker). The wait is bounded: the answer comes at
// once from the bus when no service is registered, and a hung daemon must not
// hold the main loop for long.
std::expected<void, std::string> service_answers() {
    constexpr int timeout_ms = 3000;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return std::unexpected(reason_of(error, "nessun bus di sessione"));
    // The content of the reply is not read: getting one of the expected type is the answer. Errors
    // and a timeout both give a null reply.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
    if (!reply) return std::unexpected(reason_of(error, "nessun servizio di notifica"));
    return {};
}

struct DueTarget {
    Weak center;
    std::int64_t id;
};

// Maps a channel's importance to the three libnotify levels: 0, 1 and 2 give low, 3 gives normal,
// 4 and 5 give critical. The range is checked by create_channel, not here.
int urgency_of(int importance) {
    if (importance <= 2) return NOTIFY_URGENCY_LOW;
    return importance == 3 ? NOTIFY_URGENCY_NORMAL : NOTIFY_URGENCY_CRITICAL;
}

void free_texts(GList* list) {
    g_list_free_full(list, g_free);
}

std::vector<std::string> server_capabilities() {
    std::vector<std::string> capabilities;
    // notify_get_server_caps hands over both the list and its strings, so the owner frees both
    // once the texts have been copied into the vector.
    OwnedPtr<GList, free_texts> list(notify_get_server_caps());
    for (GList* item = list.get(); item; item = item->next) capabilities.emplace_back(static_cast<char*>(item->data));
    return capabilities;
}

// Worker thread. `handle` is touched by no one else until it is shown; the
// daemon is asked over D-Bus, which can take a while. libnotify makes its
// D-Bus proxy on the first thread that needs it; this worker has no main
// context of its own, so the proxy's signals (closed, actions) are dispatched
// on the main loop.
Result show_on_daemon(NotifyNotification* handle, NotifyNotification* replaced, const Delivery& delivery,
                      const SignalTarget& target) {
    auto capabilities = server_capabilities();
    auto supports = [&](const char* name) {
        return std::find(capabilities.begin(), capabilities.end(), name) != capabilities.end();
    };
    // A body is plain text; a daemon that reads markup would garble or drop "<" and "&".
    std::string body = delivery.body;
    if (supports("body-markup")) {
        g_autofree gchar* escaped = g_markup_escape_text(body.c_str(), -1);
        body = escaped;
    }
    // An empty body or icon is passed as null, so the daemon is told there is none. This call sets
    // the title again together with them.
    notify_notification_update(handle, delivery.title.c_str(), body.empty() ? nullptr : body.c_str(),
                               delivery.icon.empty() ? nullptr : delivery.icon.c_str());
    // Showing a handle that carries an id the daemon already knows updates that notification
    // instead of adding one. The old id can be read here because the single worker ran the
    // replaced handle's show earlier. It is 0 if that show never succeeded, and then the new
    // handle appears as a separate notification.
    if (replaced) {
        gint daemon_id = 0;
        g_object_get(replaced, "id", &daemon_id, nullptr);
        if (daemon_id > 0) g_object_set(handle, "id", daemon_id, nullptr);
    }
    // A negative urgency means no channel chose one, so the hint is left out and the daemon
    // applies its own default.
    if (delivery.urgency >= 0) notify_notification_set_urgency(handle, static_cast<NotifyUrgency>(delivery.urgency));
    if (delivery.silent) notify_notification_set_hint(handle, "suppress-sound", g_variant_new_boolean(TRUE));
    if (supports("actions")) {
        // Each action gets its own copy of the target, which libnotify releases through
        // free_target; sharing one between actions would free it more than once. On a daemon
        // without action support none are added, and no click comes back.
        for (const auto& [key, text] : delivery.actions) {
            notify_notification_add_action(handle, key.c_str(), text.c_str(), on_action, new SignalTarget(target),
                                           free_target);
        }
    }
    g_autoptr(GError) error = nullptr;
    // A null value stands for success throughout; failures travel as the error text of the Result.
    if (notify_notification_show(handle, &error)) return Json(nullptr);
    return std::unexpected("Notifica non inviata: " +
                           std::string(error ? error->message : "nessun servizio di notifica"));
}

// An explicit null counts the same as a missing key, so a page may send optional fields as null.
bool present(const Json& args, const char* key) {
    auto found = args.find(key);
    return found != args.end() && !found->is_null();
}

// {notifications: [id | {id}]}; none when the page named none (meaning all).
std::optional<std::vector<std::int64_t>> named_ids(const Json& args) {
    // Absent and empty differ: no list means all notifications, while an empty list names none and
    // so touches nothing. The presence check also has to come first, as indexing a const object by
    // a missing key is not allowed.
    if (!args.is_object() || !present(args, "notifications")) return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const auto& entry : args["notifications"]) {
        // An entry that is neither a number nor an object with a numeric id makes the conversion
        // throw, before the callers have changed anything.
        ids.push_back(entry.is_object() ? entry.at("id").get<std::int64_t>() : entry.get<std::int64_t>());
    }
    return ids;
}

}  // namespace

NotificationCenter::NotificationCenter(WindowExists window_exists)
    : window_exists_(std::move(window_exists)),
      // One thread at most: the daemon hears of notifications in the order pages posted them.
      worker_(g_thread_pool_new(
          +[](gpointer data, gpointer) {
              // Takes back ownership of the function that run_on_worker allocated, so it is freed
              // after it has run.
              std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
              (*task)();
          },
          nullptr, 1, FALSE, nullptr)) {}

NotificationCenter::~NotificationCenter() {
    // The remaining timers are removed here, which also frees their DueTarget. A source of 0 means
    // no timer is set, and GLib must not be asked to remove that.
    for (const auto& [id, entry] : pending_) {
        if (entry.source) g_source_remove(entry.source);
    }
    // Tasks already queued still run; they reach the center only through weak references.
    g_thread_pool_free(worker_, FALSE, FALSE);
}

// Tasks run one after another in the order pushed. Code relies on this: a close queued after a
// show is carried out after it, and a replacement finds the id its predecessor was given.
void NotificationCenter::run_on_worker(std::function<void()> task) {
    g_thread_pool_push(worker_, new std::function<void()>(std::move(task)), nullptr);
}

// An id chosen by the page is used as it is, even if already in use, since that is how a
// notification is replaced. Otherwise the counter skips ids that are pending, posted or in this
// batch: with next_id_ at 5 and another item asking for 5, the result is 6 and the counter moves
// to 7.
std::int64_t NotificationCenter::assign_id(const NotificationRequest& request, std::set<std::int64_t>& taken) {
    if (request.id) return *request.id;
    while (pending_.contains(next_id_) || posted_.contains(next_id_) || taken.contains(next_id_)) ++next_id_;
    taken.insert(next_id_);
    return next_id_++;
}

// Resolves channel and action type into plain values at the time of the request. Deleting or
// redefining either later does not alter a notification that is already scheduled. Urgency stays
// -1 unless a channel sets it.
std::expected<Delivery, std::string> NotificationCenter::prepare(const NotificationRequest& request) const {
    Delivery delivery{request.title, request.body, request.icon, -1, request.silent, {}};
    if (!request.channel_id.empty()) {
        auto channel = channels_.find(request.channel_id);
        if (channel == channels_.end()) {
            return std::unexpected("Canale di notifica " + request.channel_id + " inesistente.");
        }
        delivery.urgency = channel->second.urgency;
    }
    // The click action comes first and is added even when the page registered no action type, so
    // that clicking the notification itself can be reported.
    delivery.actions.emplace_back(click_action, "Apri");
    if (!request.action_type_id.empty()) {
        auto type = action_types_.find(request.action_type_id);
        if (type == action_types_.end()) {
            return std::unexpected("Tipo di azioni " + request.action_type_id + " non registrato.");
        }
        delivery.actions.insert(delivery.actions.end(), type->second.begin(), type->second.end());
    }
    return delivery;
}

void NotificationCenter::notify(const Json& args, Done done) {
    submit_all(Json::array({args}), std::move(done));
}

void NotificationCenter::batch(const Json& args, Done done) {
    submit_all(args.at("notifications"), std::move(done));
}

// Works in two passes: everything is parsed and prepared first, so one bad item rejects the whole
// batch before anything is shown or scheduled. Only then are ids given out and items submitted.
void NotificationCenter::submit_all(const Json& items, Done done) {
    struct Entry {
        NotificationRequest request;
        Delivery delivery;
    };
    std::vector<Entry> entries;
    std::set<std::int64_t> taken;
    for (const auto& item : items) {
        auto request = parse_notification(item);
        auto delivery = request ? prepare(*request) : std::unexpected(request.error());
        if (!delivery) {
            done(std::unexpected(delivery.error()));
            return;
        }
        // Explicit ids from the whole batch are gathered before any is generated, so an item
        // without an id cannot get one that a later item asks for.
        if (request->id) taken.insert(*request->id);
        entries.push_back({std::move(*request), std::move(*delivery)});
    }
    if (entries.empty()) {
        done(Json(nullptr));
        return;
    }
    // Shared by the callbacks of one batch. The count starts at the full number of items, so
    // callbacks that run at once inside the loop cannot finish it early: with three items, one of
    // them scheduled, that one brings it to 2 and the two posted ones to 0.
    struct Join {
        std::size_t left;
        std::string failure;
        Done done;
    };
    auto join = std::make_shared<Join>(Join{entries.size(), {}, std::move(done)});
    for (auto& entry : entries) {
        auto described = describe(entry.request, assign_id(entry.request, taken));
        submit(entry.request, std::move(described), std::move(entry.delivery), [join](const Result& result) {
            // The first failure is the one reported; the other items are still shown or scheduled.
            if (!result && join->failure.empty()) join->failure = result.error();
            if (--join->left > 0) return;
            if (join->failure.empty()) {
                join->done(Json(nullptr));
            } else {
                join->done(std::unexpected(join->failure));
            }
        });
    }
}

void NotificationCenter::submit(const NotificationRequest& request, Json described, Delivery delivery, Done done) {
    std::int64_t id = described["id"].get<std::int64_t>();
    // A notification with the id of a scheduled one takes its place.
    drop_pending(id);
    // A time that has already passed is treated like no time at all, and the notification is
    // posted now. For a scheduled one, success means it was accepted; a failure when it falls due
    // goes to the log.
    if (request.at && *request.at > WallClock::now()) {
        schedule(id, std::move(described), std::move(delivery), *request.at);
        done(Json(nullptr));
        return;
    }
    post(id, std::move(described), std::move(delivery), std::move(done));
}

void NotificationCenter::post(std::int64_t id, Json described, Delivery delivery, Done done) {
    if (!notify_is_initted() && !notify_init(std::string(product::name).c_str())) {
        done(std::unexpected(std::string("Le notifiche non sono disponibili su questo sistema.")));
        return;
    }
    SignalTarget target{weak_from_this(), id, described};
    auto handle = new_handle(delivery.title, target);
    // One still shown with this id is replaced on the daemon, in place.
    Handle replaced;
    // The old handle is kept alive in `replaced` while its entry goes. A late "closed" signal from
    // it then fails the handle check and cannot remove the new entry.
    if (auto found = posted_.find(id); found != posted_.end()) {
        replaced = found->second.handle;
        forget(id);
    }
    // Recorded before the worker starts, so that a close or a removal can find it, but marked as
    // not shown until the daemon has answered.
    posted_[id] = Posted{described, handle, false};
    run_on_worker(
        [handle, replaced, delivery = std::move(delivery), target = std::move(target), done = std::move(done)] {
            Result result = show_on_daemon(handle.get(), replaced.get(), delivery, target);
            // Back to the main loop, where the center's maps may be changed. If the center is gone
            // by then, `done` is not called.
            post_to_main([handle, target, result, done] {
                if (auto center = target.center.lock())
                    center->shown(target.id, handle.get(), target.described, result, done);
            });
        });
}

void NotificationCenter::shown(std::int64_t id, NotifyNotification* handle, const Json& described, const Result& result,
                               Done done) {
    // Another post with the same id, or a removal, may have happened while the worker waited. In
    // that case the entry is left alone, but listeners and the caller still hear the result.
    auto found = posted_.find(id);
    if (found != posted_.end() && found->second.handle.get() == handle) {
        // The daemon may have closed it already (its signal came before this answer).
        if (!result || notify_notification_get_closed_reason(handle) != -1) {
            forget(id);
        } else {
            found->second.shown = true;
        }
    }
    if (result) send("notification", described);
    done(result);
}

void NotificationCenter::forget(std::int64_t id) {
    auto found = posted_.find(id);
    if (found != posted_.end()) posted_.erase(found);
}

void NotificationCenter::closed(std::int64_t id, NotifyNotification* handle) {
    auto found = posted_.find(id);
    if (found != posted_.end() && found->second.handle.get() == handle) forget(id);
}

// The page is told first, even when the entry has already been replaced or removed; only the
// clean-up below depends on the entry still belonging to this handle.
void NotificationCenter::action_invoked(std::int64_t id, NotifyNotification* handle, const Json& notification,
                                        const std::string& action_key) {
    send("actionPerformed",
         {{"actionId", action_key == click_action ? std::string("tap") : action_key}, {"notification", notification}});
    // A notification is done with once acted on (it is not "resident"); not every daemon removes it itself.
    auto found = posted_.find(id);
    if (found == posted_.end() || found->second.handle.get() != handle) return;
    // The handle is copied out before forget() drops the entry's reference. With the entry gone,
    // the "closed" signal that the close brings about finds nothing to do.
    std::vector<Handle> closing{found->second.handle};
    forget(id);
    close_on_daemon(std::move(closing), [id](const Result& result) {
        if (!result) log::warn("shell", "Notification " + std::to_string(id) + ": " + result.error());
    });
}

// The service is asked up front because showing happens later on the worker: a success returned
// here means the notification was queued, not that it is on screen.
Result NotificationCenter::post_native(const std::string& title, const std::string& body, const std::string& href,
                                       Clicked clicked) {
    if (auto answers = service_answers(); !answers) return std::unexpected("Notifica non inviata: " + answers.error());
    if (!notify_is_initted() && !notify_init(std::string(product::name).c_str())) {
        return std::unexpected(std::string("Notifica non inviata: libnotify non si è avviato"));
    }
    Delivery delivery{title, body, "", -1, false, {}};
    // Without a destination a click has nothing to open: the daemon's own click just dismisses it.
    if (!href.empty()) delivery.actions.emplace_back(click_action, "Apri");
    auto id = next_native_++;
    SignalTarget target{weak_from_this(), id, Json(nullptr), true};
    auto handle = new_handle(title, target);
    // The entry is stored before the task is queued, so that native_shown and the signals find it.
    // It goes when the show fails or the notification is closed or clicked.
    native_[id] = Native{handle, href, std::move(clicked)};
    run_on_worker([handle, delivery = std::move(delivery), target = std::move(target)] {
        Result result = show_on_daemon(handle.get(), nullptr, delivery, target);
        post_to_main([handle, target, result] {
            if (auto center = target.center.lock()) center->native_shown(target.id, handle.get(), result);
        });
    });
    return Json(nullptr);
}

void NotificationCenter::native_shown(std::int64_t id, NotifyNotification* handle, const Result& result) {
    // The service answered a moment ago; a failure now only reaches the log.
    if (!result) log::warn("shell", "Desktop notification: " + result.error());
    if (!result || notify_notification_get_closed_reason(handle) != -1) forget_native(id, handle);
}

void NotificationCenter::forget_native(std::int64_t id, NotifyNotification* handle) {
    auto found = native_.find(id);
    if (found == native_.end() || found->second.handle.get() != handle) return;
    native_.erase(found);
}

void NotificationCenter::native_closed(std::int64_t id, NotifyNotification* handle) {
    forget_native(id, handle);
}

void NotificationCenter::native_action(std::int64_t id, NotifyNotification* handle, const std::string& action_key) {
    auto found = native_.find(id);
    if (found == native_.end() || found->second.handle.get() != handle) return;
    // Taken out of the map before anything else happens, so a further action from the same handle
    // is ignored and the callback runs with the entry already gone.
    Native entry = std::move(found->second);
    native_.erase(found);
    // Done with once clicked; the entry's reference goes with the close.
    close_on_daemon({entry.handle}, [](const Result& result) {
        if (!result) log::warn("shell", "Desktop notification: " + result.error());
    });
    if (action_key == click_action && !entry.href.empty() && entry.clicked) entry.clicked(entry.href);
}

// Entries still waiting for the daemon's answer are left out, although remove_active does include
// them.
Json NotificationCenter::active() const {
    Json list = Json::array();
    for (const auto& [id, entry] : posted_) {
        if (entry.shown) list.push_back(entry.described);
    }
    return list;
}

void NotificationCenter::remove_active(const Json& args, Done done) {
    std::vector<std::int64_t> ids;
    if (auto named = named_ids(args)) {
        ids = std::move(*named);
    } else {
        for (const auto& [id, entry] : posted_) ids.push_back(id);
    }
    std::vector<Handle> closing;
    for (auto id : ids) {
        auto found = posted_.find(id);
        // Unknown ids, and an id named twice, are skipped without an error. Each entry is
        // forgotten at once, so active() no longer lists it even before the daemon has answered.
        if (found == posted_.end()) continue;
        closing.push_back(found->second.handle);
        forget(id);
    }
    close_on_daemon(std::move(closing), std::move(done));
}

// Tries to close each handle even after a failure, and reports the first error. With nothing to
// close, `done` runs at once; otherwise it runs on the main loop, and only if the center still
// exists.
void NotificationCenter::close_on_daemon(std::vector<Handle> closing, Done done) {
    if (closing.empty()) {
        done(Json(nullptr));
        return;
    }
    run_on_worker([closing, center = weak_from_this(), done = std::move(done)] {
        std::string failure;
        for (const auto& handle : closing) {
            g_autoptr(GError) error = nullptr;
            if (!notify_notification_close(handle.get(), &error) && failure.empty()) {
                failure = error ? error->message : "nessun servizio di notifica";
            }
        }
        post_to_main([center, failure, done] {
            if (!center.lock()) return;
            if (failure.empty()) {
                done(Json(nullptr));
            } else {
                done(std::unexpected("Notifica non chiusa: " + failure));
            }
        });
    });
}

void NotificationCenter::schedule(std::int64_t id, Json described, Delivery delivery, WallClock::time_point at) {
    pending_[id] = Pending{std::move(described), std::move(delivery), at, 0};
    arm(id);
}

// Sets one timer of at most a minute; due() calls this again until the time is reached. A
// notification 150 seconds ahead waits 60, 60 and then 30 seconds. The entry must already be in
// pending_, and its previous timer must be finished, since the stored source is overwritten.
void NotificationCenter::arm(std::int64_t id) {
    auto& entry = pending_.at(id);
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(entry.at - WallClock::now()).count();
    // GLib timeouts run on the monotonic clock, which stands still while the
    // machine sleeps: looking at the wall clock every minute keeps the
    // schedule after a resume.
    auto wait = static_cast<guint>(std::clamp<long long>(remaining, 0, 60'000));
    entry.source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, wait,
        +[](gpointer data) -> gboolean {
            auto* target = static_cast<DueTarget*>(data);
            if (auto center = target->center.lock()) center->due(target->id);
            return G_SOURCE_REMOVE;
        },
        new DueTarget{weak_from_this(), id}, +[](gpointer data) { delete static_cast<DueTarget*>(data); });
}

void NotificationCenter::due(std::int64_t id) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    // The timer that is running now ends by itself when its callback returns, so its id is cleared
    // before anything could try to remove it.
    found->second.source = 0;
    if (WallClock::now() < found->second.at) {
        arm(id);
        return;
    }
    // Moved out and erased before posting, so the id is never pending and posted at the same time.
    Pending entry = std::move(found->second);
    pending_.erase(found);
    post(id, std::move(entry.described), std::move(entry.delivery), [id](const Result& result) {
        if (!result) log::warn("shell", "Scheduled notification " + std::to_string(id) + ": " + result.error());
    });
}

void NotificationCenter::drop_pending(std::int64_t id) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    if (found->second.source) g_source_remove(found->second.source);
    pending_.erase(found);
}

Json NotificationCenter::pending() const {
    Json list = Json::array();
    for (const auto& [id, entry] : pending_) {
        list.push_back({{"id", id},
                        {"title", entry.described["title"]},
                        {"body", entry.described["body"]},
                        {"schedule", entry.described["schedule"]}});
    }
    return list;
}

void NotificationCenter::cancel(const Json& args) {
    // An empty list cancels nothing. When none is named, the loop below takes the first entry
    // again each time, because drop_pending erases from the map being walked.
    if (auto ids = named_ids(args)) {
        for (auto id : *ids) drop_pending(id);
        return;
    }
    while (!pending_.empty()) drop_pending(pending_.begin()->first);
}

// Keeps the page's own description whole, for channels() to return, next to the urgency worked out
// from it. An existing channel with the same id is replaced.
Result NotificationCenter::create_channel(const Json& args) {
    Channel channel{args, -1};
    auto id = args.at("id").get<std::string>();
    // The value is not used; the call throws if the name is missing or not a string, before the
    // channel is stored.
    args.at("name").get<std::string>();
    if (present(args, "importance")) {
        const Json& importance = args["importance"];
        if (!importance.is_number_integer() || importance.get<int>() < 0 || importance.get<int>() > 5) {
            return std::unexpected(std::string("importance deve essere un intero da 0 a 5."));
        }
        channel.urgency = urgency_of(importance.get<int>());
    }
    channels_[id] = std::move(channel);
    return Json(nullptr);
}

void NotificationCenter::delete_channel(const Json& args) {
    channels_.erase(args.at("id").get<std::string>());
}

Json NotificationCenter::channels() const {
    Json list = Json::array();
    for (const auto& [id, channel] : channels_) list.push_back(channel.described);
    return list;
}

Result NotificationCenter::register_action_types(const Json& args) {
    // Collected apart from action_types_, so a reserved id or a malformed entry anywhere leaves
    // the registered types as they were. A type listed twice in one call gets the actions of both.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> types;
    for (const auto& type : args.at("types")) {
        auto& actions = types[type.at("id").get<std::string>()];
        for (const auto& action : type.at("actions")) {
            auto id = action.at("id").get<std::string>();
            if (id == click_action) {
                return std::unexpected(std::string("L'azione default è riservata al clic sulla notifica."));
            }
            actions.emplace_back(id, action.at("title").get<std::string>());
        }
    }
    // A type registered earlier under the same id is replaced as a whole, not merged; types not
    // named in this call stay.
    for (auto& [id, actions] : types) action_types_[id] = std::move(actions);
    return Json(nullptr);
}

Result NotificationCenter::add_listener(const std::string& event, ListenerOwner owner,
                                        std::shared_ptr<ipc::Channel> channel) {
    if (event != "actionPerformed" && event != "notification") {
        return std::unexpected("Evento di notifica sconosciuto: " + event + ".");
    }
    // Listeners of an earlier document of this window can never be reached again.
    std::erase_if(listeners_, [&](const auto& entry) {
        const auto& other = entry.second.owner;
        return other.window_label == owner.window_label && other.generation < owner.generation;
    });
    auto id = next_listener_++;
    listeners_.emplace(id, Listener{event, std::move(owner), std::move(channel)});
    return Json(id);
}

Result NotificationCenter::remove_listener(const Json& args, const std::string& window_label) {
    auto event = args.at("event").get<std::string>();
    // The channel id wins when both are given. Event and window must match as well, so a page
    // cannot remove another window's listener; finding no match still counts as success.
    bool by_channel = present(args, "channelId");
    if (!by_channel && !present(args, "id")) {
        return std::unexpected(std::string("removeListener richiede channelId o id."));
    }
    auto wanted = args.at(by_channel ? "channelId" : "id").get<std::uint64_t>();
    std::erase_if(listeners_, [&](const auto& entry) {
        const auto& [id, listener] = entry;
        return listener.event == event && listener.owner.window_label == window_label &&
               (by_channel ? listener.owner.channel_id : id) == wanted;
    });
    return Json(nullptr);
}

void NotificationCenter::send(std::string_view event, const Json& message) {
    // Listeners whose window has gone are dropped first, whatever their event, so the loop below
    // sends only to windows that still exist.
    std::erase_if(listeners_, [&](const auto& entry) { return !window_exists_(entry.second.owner.window_label); });
    for (const auto& [id, listener] : listeners_) {
        if (listener.event == event) listener.channel->send(message);
    }
}

}  // namespace plinthwick::shell
