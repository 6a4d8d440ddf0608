/*
 * Starts a screen cast through the desktop portal over D-Bus and holds the session that results.
 * The session is created first because source selection, start and the PipeWire remote all name
 * it, and the stream's node comes only with the answer to Start. portal_request turns the portal's
 * call-now, answer-later protocol into a blocking call that watches a cancel flag and a deadline.
 * Failures travel as text: AbortError, NotAllowedError, or portal-unavailable with a reason. The
 * finished object closes its session when it is destroyed.
 */
#include "calls/screen_portal.hpp"

#include <gio/gunixfdlist.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "calls/uuid.hpp"

namespace plinthwick::calls {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
// Bounds a single D-Bus method call; the wait for the user's answer is bounded by the deadline
// from start() instead.
constexpr int kCallTimeoutMs = 10'000;
constexpr guint32 kMonitorAndWindow = 1 | 2;
constexpr guint32 kCursorEmbedded = 2;
constexpr guint32 kResponseCancelled = 1;

struct VariantUnref {
    void operator()(GVariant* variant) const {
        if (variant) g_variant_unref(variant);
    }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Some failures set no GError, so a null one still has to give a text.
std::string error_text(GError* error) {
    return error ? error->message : "no answer";
}

// A request's handle token, and the path the portal will answer on: the
// caller's unique name without its colon, dots as underscores, then the token.
struct RequestHandle {
    std::string token;
    std::string path;
};

RequestHandle new_request_handle(GDBusConnection* bus) {
    std::string token = "plinthwick" + random_uuid();
    // An object path element may hold only letters, digits and underscores, so the uuid's dashes
    // have to go.
    std::erase(token, '-');
    // The + 1 skips the colon: ":1.42" becomes "1_42", and the path ends in "/request/1_42/" and
    // the token.
    std::string sender = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) + 1 : "";
    std::ranges::replace(sender, '.', '_');
    return {token, std::string(kPortalPath) + "/request/" + sender + "/" + token};
}

// A main context of the calling thread's own, so the portal's Response
// signals reach this thread whatever loop the rest of the process runs.
class OwnContext {
public:
    OwnContext() : context_(g_main_context_new()), tick_(g_timeout_source_new(50)) {
        // GDBus delivers a signal to the context that is the thread's default at the time of
        // subscribing, so this object must exist before the subscription is made. It must also be
        // destroyed on the same thread, which pops the context again.
        g_main_context_push_thread_default(context_);
        // Wakes the wait every 50 ms to look at the cancel flag and the clock.
        g_source_set_callback(
            tick_, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(tick_, context_);
    }
    ~OwnContext() {
        g_source_destroy(tick_);
        g_source_unref(tick_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;
    // Blocks until something is dispatched, which the tick limits to about 50 ms.
    void wait_once() { g_main_context_iteration(context_, TRUE); }

private:
    GMainContext* context_;
    GSource* tick_;
};

// Filled in by on_response, which runs only inside wait_once on the waiting thread, so no lock is
// needed. The code has no meaning until arrived is set.
struct PendingResponse {
    std::string path;
    bool arrived = false;
    guint32 code = 2;
    VariantPtr results;
};

void on_response(GDBusConnection*, const gchar*, const gchar* object_path, const gchar*, const gchar*,
                 GVariant* parameters, gpointer data) {
    auto& pending = *static_cast<PendingResponse*>(data);
    // The subscription names no object path, so responses to other requests can come through here
    // too; the path tells them apart. The first match wins, and a body of another shape is
    // ignored.
    if (pending.arrived || pending.path != object_path || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
        return;
    GVariant* results = nullptr;
    // The "@a{sv}" format hands out a new reference, which results takes over.
    g_variant_get(parameters, "(u@a{sv})", &pending.code, &results);
    pending.results.reset(results);
    pending.arrived = true;
}

// One portal request: the method answers a Request object at once, and the
// outcome comes later as that object's Response signal.
std::expected<VariantPtr, std::string> portal_request(GDBusConnection* bus, const char* method,
                                                      const std::function<GVariant*(const std::string&)>& parameters,
                                                      const StopFlag& cancel,
                                                      std::chrono::steady_clock::time_point deadline) {
    OwnContext context;
    auto handle = new_request_handle(bus);
    PendingResponse pending{handle.path};
    // Subscribed before the call: a fast portal may answer before the reply.
    auto subscription =
        g_dbus_connection_signal_subscribe(bus, kPortalName, "org.freedesktop.portal.Request", "Response", nullptr,
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &pending, nullptr);
    GError* error = nullptr;
    VariantPtr reply(g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, kScreenCast, method,
                                                 parameters(handle.token), G_VARIANT_TYPE("(o)"),
                                                 G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error));
    // Stays the outcome when the wait ends without a response, either through the cancel flag or
    // because the deadline passed.
    std::expected<VariantPtr, std::string> outcome = std::unexpected("AbortError");
    if (!reply) {
        outcome = std::unexpected("portal-unavailable: " + error_text(error));
        g_clear_error(&error);
    } else {
        const gchar* answered_path = nullptr;
        // The path is borrowed from the reply. A response that came in during the call is still
        // queued in the context, so the expected path can be corrected before on_response compares
        // it.
        g_variant_get(reply.get(), "(&o)", &answered_path);
        // Portals older than the handle token answer on a path of their own.
        if (!pending.arrived) pending.path = answered_path;
        while (!pending.arrived && !*cancel && std::chrono::steady_clock::now() < deadline) context.wait_once();
        // Code 0 carries the results, code 1 means the user dismissed the dialog, and any other
        // code is reported as the portal ending the method.
        if (pending.arrived && pending.code == 0)
            outcome = std::move(pending.results);
        else if (pending.arrived && pending.code == kResponseCancelled)
            outcome = std::unexpected("NotAllowedError");
        else if (pending.arrived)
            outcome = std::unexpected("portal-unavailable: the portal ended " + std::string(method));
    }
    // Must happen before this function returns, since the callback holds a pointer to the local
    // pending.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    return outcome;
}

// None when the portal does not answer or the property is not a uint32; the caller then picks its
// own default.
std::optional<guint32> portal_property(GDBusConnection* bus, const char* name) {
    VariantPtr reply(g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties",
                                                 "Get", g_variant_new("(ss)", kScreenCast, name), G_VARIANT_TYPE("(v)"),
                                                 G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    if (!reply) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    VariantPtr owned(value);
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
    return g_variant_get_uint32(value);
}

// The caller must unref the builder: g_variant_new takes its contents but not the reference.
GVariantBuilder* options_with_token(const std::string& token) {
    auto options = g_variant_builder_new(G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    return options;
}

// Accepts the handle as a string or as an object path. The syntax check matters because later
// calls pass it as an "o" argument, which must be a valid path.
std::optional<std::string> session_of(GVariant* results) {
    VariantPtr handle(g_variant_lookup_value(results, "session_handle", nullptr));
    if (!handle || !(g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                     g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH)))
        return std::nullopt;
    std::string session = g_variant_get_string(handle.get(), nullptr);
    if (!g_variant_is_object_path(session.c_str())) return std::nullopt;
    return session;
}

std::optional<std::uint32_t> first_stream_node(GVariant* results) {
    // The lookup gives null for a missing key and also for a value of another type, so the child
    // read below can rely on the layout.
    VariantPtr streams(g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})")));
    if (!streams || g_variant_n_children(streams.get()) == 0) return std::nullopt;
    guint32 node = 0;
    GVariant* properties = nullptr;
    g_variant_get_child(streams.get(), 0, "(u@a{sv})", &node, &properties);
    // Holds the stream's properties only to release them; the node id is all that is used.
    VariantPtr owned(properties);
    return node;
}

// Sent without waiting for an answer, so it does not hold up a destructor or an error path.
void close_session(GDBusConnection* bus, const std::string& session) {
    g_dbus_connection_call(bus, kPortalName, session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

std::expected<Fd, std::string> open_pipewire_remote(GDBusConnection* bus, const std::string& session) {
    GUnixFDList* descriptors = nullptr;
    GError* error = nullptr;
    auto empty = g_variant_builder_new(G_VARIANT_TYPE_VARDICT);
    VariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
        bus, kPortalName, kPortalPath, kScreenCast, "OpenPipeWireRemote",
        g_variant_new("(oa{sv})", session.c_str(), empty), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, &descriptors, nullptr, &error));
    g_variant_builder_unref(empty);
    if (!reply) {
        std::string text = "portal-unavailable: " + error_text(error);
        g_clear_error(&error);
        return std::unexpected(text);
    }
    gint32 index = -1;
    g_variant_get(reply.get(), "(h)", &index);
    // The reply carries only an index into the descriptor list. g_unix_fd_list_get returns a
    // duplicate, so the list can be released at once and the descriptor belongs to the caller.
    int fd = descriptors ? g_unix_fd_list_get(descriptors, index, &error) : -1;
    if (descriptors) g_object_unref(descriptors);
    if (fd < 0) {
        std::string text = "portal-unavailable: no PipeWire remote (" + error_text(error) + ")";
        g_clear_error(&error);
        return std::unexpected(text);
    }
    return Fd(fd);
}

}  // namespace

// Takes its own reference on the bus, because the destructor still needs the connection to close
// the session.
PortalScreenCast::PortalScreenCast(GDBusConnection* bus, std::string session, Fd remote, std::uint32_t node)
    : bus_(static_cast<GDBusConnection*>(g_object_ref(bus))),
      session_(std::move(session)),
      remote_(std::move(remote)),
      node_(node) {}

PortalScreenCast::~PortalScreenCast() {
    close_session(bus_, session_);
    g_object_unref(bus_);
}

std::expected<std::unique_ptr<PortalScreenCast>, std::string> PortalScreenCast::start(GDBusConnection* bus,
                                                                                      const StopFlag& cancel,
                                                                                      std::chrono::milliseconds limit) {
    // One deadline covers all three requests: with a limit of 60 s, a user who spends 50 s
    // choosing leaves 10 s for whatever follows.
    auto deadline = std::chrono::steady_clock::now() + limit;
    auto created = portal_request(
        bus, "CreateSession",
        [](const std::string& token) {
            auto options = options_with_token(token);
            g_variant_builder_add(options, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
            auto parameters = g_variant_new("(a{sv})", options);
            g_variant_builder_unref(options);
            return parameters;
        },
        cancel, deadline);
    if (!created) return std::unexpected(created.error());
    auto session = session_of(created->get());
    if (!session) return std::unexpected("portal-unavailable: the portal gave no session");
    // From here on a failure closes the session it leaves behind.
    auto fail = [&](std::string text) -> std::expected<std::unique_ptr<PortalScreenCast>, std::string> {
        close_session(bus, *session);
        return std::unexpected(std::move(text));
    };

    // Keeps only the monitor and window bits: 7 becomes 3, while 4 becomes 0, which falls back to
    // 1 below. A portal that does not tell its types also counts as 1.
    auto types = portal_property(bus, "AvailableSourceTypes").value_or(1) & kMonitorAndWindow;
    // Unknown cursor modes count as 0, and the cursor option is then left out of the request.
    auto cursors = portal_property(bus, "AvailableCursorModes").value_or(0);
    auto selected = portal_request(
        bus, "SelectSources",
        [&](const std::string& token) {
            auto options = options_with_token(token);
            g_variant_builder_add(options, "{sv}", "types", g_variant_new_uint32(types ? types : 1));
            // With a single source asked for, reading just the first stream of Start's answer is
            // enough.
            g_variant_builder_add(options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
            // The pointer is part of the picture, as on X11.
            if (cursors & kCursorEmbedded)
                g_variant_builder_add(options, "{sv}", "cursor_mode", g_variant_new_uint32(kCursorEmbedded));
            auto parameters = g_variant_new("(oa{sv})", session->c_str(), options);
            g_variant_builder_unref(options);
            return parameters;
        },
        cancel, deadline);
    if (!selected) return fail(selected.error());

    auto started = portal_request(
        bus, "Start",
        [&](const std::string& token) {
            auto options = options_with_token(token);
            auto parameters = g_variant_new("(osa{sv})", session->c_str(), "", options);
            g_variant_builder_unref(options);
            return parameters;
        },
        cancel, deadline);
    if (!started) return fail(started.error());
    auto node = first_stream_node(started->get());
    if (!node) return fail("portal-unavailable: the portal started no stream");

    auto remote = open_pipewire_remote(bus, *session);
    if (!remote) return fail(remote.error());
    // From here the object owns the session and closes it in its destructor, so fail is no longer
    // used.
    return std::unique_ptr<PortalScreenCast>(new PortalScreenCast(bus, *session, std::move(*remote), *node));
}

}  // namespace plinthwick::calls
