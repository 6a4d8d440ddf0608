/*
 * Builds GTK windows that hold WebKit views of the application's pages, and carries messages
 * between those pages and native code. A page message enters at on_message, which finds the
 * sending window by its token; handle_message then passes it to a registered shell operation or to
 * the delegate, and PendingReply settles the page's promise. Events and channel messages travel
 * the other way, as scripts evaluated by deliver and deliver_channel. The shared state is
 * windows_, keyed by label, whose entries own the ShellWindow objects that signal handlers point
 * to. GTK and WebKit work belongs on the main thread, so other threads enter through post_to_main.
 */
#include "shell/shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>
#include <thread>

#include "common/log.hpp"
#include "common/product.hpp"
#include "ipc/arg_types.hpp"
#include "ipc/errors.hpp"
#include "shell/capabilities.hpp"
#include "shell/software_rendering.hpp"
#include "shell/media_access.hpp"
#include "shell/notification_center.hpp"
#include "shell/shell_window.hpp"
#include "shell/origin.hpp"
#include "shell/page_bridge.hpp"
#include "shell/path_operations.hpp"
#include "shell/room_swipe.hpp"

namespace plinthwick::shell {

namespace {

// Set in the Shell constructor. Until then it holds the id of no thread, and on_main_thread
// answers false everywhere.
std::thread::id main_thread_id;

// The -1 indent keeps the text on one line. Strings that are not valid UTF-8 get replacement
// characters, where the default handler would throw in the middle of an answer or an event.
std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Runs the task of one post_to_main call. The task is still owned by the source here; GLib calls
// delete_posted once the source is removed.
gboolean run_posted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    // Removing the source makes the task run once; continuing it would run the same task again on
    // the next turn of the loop.
    return G_SOURCE_REMOVE;
}

// The destroy notify of the source, so the task and whatever it captured are freed on the main
// loop's side, after the run and not during it.
void delete_posted(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

bool on_main_thread() {
    return std::this_thread::get_id() == main_thread_id;
}

// One page message awaiting its answer; a message nobody answered still
// settles the page's promise. Goes on the main thread (hold_pending).
class PendingReply {
public:
    // The callback only lends its arguments, and the answer may come long after it has returned,
    // so both the context and the reply get a reference of their own here.
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : context_(adopt(JSC_CONTEXT(g_object_ref(context)))), reply_(webkit_script_message_reply_ref(reply)) {}
    // A copy would carry its own answered_ flag and could answer the same reply twice, so the
    // object is shared through hold_pending's shared_ptr instead.
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    // Reached when the last callback holding this object is dropped. Without the error message the
    // promise in the page would wait forever.
    ~PendingReply() {
        if (!answered_) {
            webkit_script_message_reply_return_error_message(reply_.get(), "Nessuna risposta dal programma.");
        }
    }

    // The first answer counts and later ones are ignored, so a caller may answer again without
    // harm. The page receives one JSON string whose single key tells the outcome: "error", "raw"
    // or "value".
    void answer(const ipc::CommandResult& result) {
        if (answered_) return;
        // Set before the envelope is built, so from here on the destructor no longer sends its own
        // error.
        answered_ = true;
        // A rejection travels as an answer too: a script message error
        // carries nothing but its text, and the page needs the code beside it.
        std::string envelope;
        if (!result) {
            const auto& error = result.error();
            envelope = dump(Json{{"error", {{"code", ipc::error_code_name(error.code)}, {"message", error.message}}}});
        } else if (const auto* raw = std::get_if<ipc::RawBytes>(&*result)) {
            // JSON has no binary type, so bytes travel as base64, four characters for each three
            // bytes: the bytes 1, 2, 3 become "AQID".
            g_autofree gchar* encoded = g_base64_encode(raw->bytes.data(), raw->bytes.size());
            envelope = dump(Json{{"raw", encoded}});
        } else {
            // What is neither an error nor RawBytes must be Json; std::get throws on any other
            // alternative, so a new kind of result needs its own branch above.
            envelope = dump(Json{{"value", std::get<Json>(*result)}});
        }
        g_autoptr(JSCValue) value = jsc_value_new_string(context_.get(), envelope.c_str());
        webkit_script_message_reply_return_value(reply_.get(), value);
    }

private:
    // Declared first, so the context goes after the reply.
    GObjectPtr<JSCContext> context_;
    // Members are destroyed in reverse order of declaration, which is why this one stands after
    // the context.
    OwnedPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
    bool answered_ = false;
};

// The last holder of a page message's answer may be a worker thread (with
// the command's result); the answer and its references are only touched on
// the main thread, so it is handed back there to go.
std::shared_ptr<PendingReply> hold_pending(WebKitScriptMessageReply* reply, JSCContext* context) {
    // The custom deleter is what brings the object back: a worker may drop the last reference, and
    // the deleter then posts the deletion instead of doing it in place.
    return std::shared_ptr<PendingReply>(new PendingReply(reply, context), [](PendingReply* pending) {
        if (on_main_thread()) {
            delete pending;
        } else {
            post_to_main([pending] { delete pending; });
        }
    });
}

// The sending end of a channel that a page opened. It keeps the window's label and load
// generation, not a pointer to the window, so a command may go on sending after the window is
// closed or reloaded; deliver_channel then drops the message.
class PageChannel final : public ipc::Channel {
public:
    PageChannel(Shell* shell, std::string label, std::uint64_t generation, std::uint64_t id)
        : shell_(shell), label_(std::move(label)), generation_(generation), id_(id) {}

    // May be called from a worker thread. The message is turned into text before posting, and the
    // posted task holds copies, so neither the Json nor this channel has to live until the task
    // runs.
    void send(const Json& message) override {
        post_to_main([shell = shell_, label = label_, generation = generation_, id = id_, text = dump(message)] {
            shell->deliver_channel(label, generation, id, text);
        });
    }

private:
    Shell* shell_;
    std::string label_;
    std::uint64_t generation_;
    std::uint64_t id_;
};

void open_externally(const char* uri) {
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
        log::warn("shell", "Could not open " + std::string(uri) +
                               " in the browser: " + std::string(error ? error->message : "?"));
    }
}

// Answers a request for the application's scheme from the asset table passed as data. A foreign
// origin, a path that cannot be unescaped and an asset the table does not have all leave the
// optional empty and end in the same "Not found" error.
void serve_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& assets = *static_cast<const AssetTable*>(data);
    std::optional<ServedAsset> asset;
    if (is_app_origin(webkit_uri_scheme_request_get_uri(request))) {
        // Assets are looked up by their plain path, so "/a%20b.html" is asked for as "/a b.html".
        // Malformed escapes give null.
        g_autofree gchar* path = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
        if (path) asset = assets.serve(path);
    }
    if (!asset) {
        g_autoptr(GError) error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    // The bytes move to a vector on the heap which the GBytes then borrows, so a large asset is
    // not copied again. The stream outlives this function; the free function deletes the vector
    // when the last reference to the bytes goes.
    auto* bytes_owner = new std::vector<std::uint8_t>(std::move(asset->bytes));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        bytes_owner->data(), bytes_owner->size(),
        [](gpointer owner) { delete static_cast<std::vector<std::uint8_t>*>(owner); }, bytes_owner);
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    // Pages read the type from the headers too (fetch, module scripts).
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    // The response takes ownership of the headers, so they are not released here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

// The handler belongs to the content manager, which a pop-up shares with its
// opener: the sender is the window whose token the message carries.
gboolean on_message(WebKitUserContentManager* ucm, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    // The window that registered the handler, which for a message from the pop-up is the opener.
    // It serves only to reach the Shell; the sender is looked up below.
    auto& receiver = *static_cast<ShellWindow*>(data);
    g_autofree gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    auto message = text ? split_window_message(text) : std::nullopt;
    ShellWindow* sender = message ? receiver.shell->window_with_token(message->token) : nullptr;
    // Captured now: the page may already be navigating away when the answer is due.
    const char* uri = sender ? webkit_web_view_get_uri(sender->view) : nullptr;
    // The sender must show a page of the application at this moment, and its view must use the
    // very content manager the message came through. A token alone is not enough: it has to fit
    // the channel it arrived on.
    if (!uri || !is_app_origin(uri) || webkit_web_view_get_user_content_manager(sender->view) != ucm) {
        webkit_script_message_reply_return_error_message(reply, "Origine non autorizzata.");
        return TRUE;
    }
    // From here the callback shares ownership of the pending reply. If the command drops every
    // copy without calling one, the destructor settles the promise.
    auto pending = hold_pending(reply, jsc_value_get_context(value));
    // The answer may come before this call returns or much later, on the main thread or on a
    // worker; the callback sorts out the thread itself.
    sender->shell->handle_message(*sender, std::string(message->call), [pending](ipc::CommandResult result) {
        if (on_main_thread()) {
            pending->answer(result);
        } else {
            // The result moves into the posted task, and the captured pointer keeps the reply
            // alive until that task has run.
            post_to_main([pending, result = std::move(result)] { pending->answer(result); });
        }
    });
    // TRUE tells WebKit that the reply is taken care of, now or later.
    return TRUE;
}

// Decides on new windows, on responses and on navigations, in that order of checks. Each path uses
// or ignores the decision and returns TRUE, so WebKit's default handling does not run as well.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A link that asks for a new tab opens in the system's browser when
        // it leads out of the application; other new-window links are
        // refused (window.open goes through "create").
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // Refused before the address is judged: whatever the verdict, no window opens inside the
        // application from here.
        webkit_policy_decision_ignore(decision);
        if (uri && judge_navigation(uri) == NavigationVerdict::OpenExternally) open_externally(uri);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
        // Only the top document is held to the application's origin at this stage. Frames and
        // subresources of other origins fall through to the plain use below.
        if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision) && !is_app_origin(uri)) {
            webkit_policy_decision_ignore(decision);
            if (judge_navigation(uri) == NavigationVerdict::OpenExternally) open_externally(uri);
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The verdict on an address is the same for the top page and for frames; only OpenExternally
    // needs the navigation type to tell what to do with it.
    switch (judge_navigation(uri)) {
        case NavigationVerdict::Allow:
            webkit_policy_decision_use(decision);
            break;
        case NavigationVerdict::Refuse:
            webkit_policy_decision_ignore(decision);
            break;
        case NavigationVerdict::OpenExternally:
            // A clicked link leaves at once. Anything else may be a frame's
            // own load, which WebKit does not tell apart from the top page's
            // here; the response decision above stops it if it is the top page.
            if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
                webkit_policy_decision_ignore(decision);
                open_externally(uri);
            } else {
                webkit_policy_decision_use(decision);
            }
            break;
    }
    return TRUE;
}

// Gives the document the token that on_message later uses to tell which window is speaking. It is
// evaluated in bridge_world, the script world where the message handler is registered, not in the
// page's own world.
void hand_window_token(const ShellWindow& window) {
    auto script = window_token_script(window.token);
    webkit_web_view_evaluate_javascript(window.view, script.c_str(), -1, bridge_world, nullptr, nullptr, nullptr,
                                        nullptr);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& window = *static_cast<ShellWindow*>(data);
    // Handed at the commit, when the new document's bridge exists (or is
    // about to: it then finds the token waiting), and again when the load
    // is done should the first reach the document before it.
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) hand_window_token(window);
    // Started and Finished are passed on to the Shell; redirects and commits are not. At Finished
    // the token has already been handed over when the delegate hears of the load.
    if (event == WEBKIT_LOAD_STARTED) window.shell->load_changed(window, LoadEvent::Started);
    if (event == WEBKIT_LOAD_FINISHED) window.shell->load_changed(window, LoadEvent::Finished);
}

// TRUE stops GTK from destroying the window, so close_requested answering true means that the
// window stays open for now.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto& window = *static_cast<ShellWindow*>(data);
    return window.shell->close_requested(window) ? TRUE : FALSE;
}

// window_destroyed removes the entry that owns this ShellWindow, so the reference must not be used
// after the call.
void on_destroy(GtkWidget*, gpointer data) {
    auto& window = *static_cast<ShellWindow*>(data);
    window.shell->window_destroyed(window);
}

// Only the main page opens a window of its own: the call-camera window.
bool opens_popups(std::string_view label) {
    return label == "main";
}

// Splits an address into protocol, host and port. A null or unparsable address gives a default
// WebOrigin, and a null protocol or host becomes an empty string, since std::string must not be
// built from null.
WebOrigin origin_of(const char* uri) {
    WebOrigin origin;
    if (!uri) return origin;
    g_autoptr(WebKitSecurityOrigin) parsed = webkit_security_origin_new_for_uri(uri);
    if (!parsed) return origin;
    const char* protocol = webkit_security_origin_get_protocol(parsed);
    const char* host = webkit_security_origin_get_host(parsed);
    return {protocol ? protocol : "", host ? host : "", webkit_security_origin_get_port(parsed)};
}

const char* capture_subject(bool audio, bool video) {
    if (audio && video) return "il microfono e la fotocamera";
    return audio ? "il microfono" : "la fotocamera";
}

// The web view has no prompt of its own: the user answers ours.
void ask_user(GtkWidget* parent, WebKitPermissionRequest* request, bool audio, bool video) {
    // Shown without a nested main loop: the function returns at once and the answer arrives in the
    // response handler. If the parent window is destroyed first, the dialog goes with it.
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(parent), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "Consentire a Plinthwick Office di usare %s?",
                                               capture_subject(audio, video));
    gtk_window_set_title(GTK_WINDOW(dialog), "Plinthwick Office");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Non consentire", GTK_RESPONSE_NO, "Consenti", GTK_RESPONSE_YES,
                           nullptr);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
                         auto* asked = WEBKIT_PERMISSION_REQUEST(data);
                         // Only an explicit yes allows. Closing the dialog by its frame or with
                         // Escape also arrives as a response, with another code, and counts as a
                         // refusal.
                         if (response == GTK_RESPONSE_YES) {
                             webkit_permission_request_allow(asked);
                         } else {
                             webkit_permission_request_deny(asked);
                         }
                         gtk_widget_destroy(GTK_WIDGET(shown));
                     }),
                     request);
    // The signal handler only has the bare pointer to the request, and the caller's reference may
    // end when the permission handler returns. The dialog therefore holds a reference until it is
    // finalised.
    g_object_set_data_full(G_OBJECT(dialog), "plinthwick-request", g_object_ref(request), g_object_unref);
    gtk_widget_show(dialog);
}

// Capture requests of the window's pages: only the application's own origin,
// by the rule of media_access (a frame of another origin is held back by the
// page's permissions policy before it gets here).
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    // Returning FALSE leaves other kinds of request, such as notifications or location, to
    // WebKit's default, which denies them.
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
    auto& window = *static_cast<ShellWindow*>(data);
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // The origin is that of the page the view shows at the time of the request, compared below
    // with the application's own.
    CaptureRequest capture{origin_of(webkit_web_view_get_uri(view)),
                           webkit_user_media_permission_is_for_audio_device(media) == TRUE,
                           webkit_user_media_permission_is_for_video_device(media) == TRUE,
                           webkit_user_media_permission_is_for_display_device(media) == TRUE};
    const MediaConsent* consent = window.shell->media_consent();
    // Without a consent object there is nothing to judge by, so capture is denied rather than
    // asked for.
    auto decision =
        consent ? decide_capture(capture, origin_of(std::string(app_origin).c_str()), *consent) : CaptureDecision::deny;
    switch (decision) {
        case CaptureDecision::allow:
            webkit_permission_request_allow(request);
            break;
        case CaptureDecision::deny:
            webkit_permission_request_deny(request);
            break;
        case CaptureDecision::ask_user:
            // The request stays open after this handler returns; the dialog's response settles it.
            ask_user(window.window, request, capture.audio, capture.video);
            break;
    }
    return TRUE;
}

// Called when the main page uses window.open. A null return tells WebKit that no window was made;
// otherwise WebKit loads the address into the returned view itself.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    auto& window = *static_cast<ShellWindow*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return window.shell->open_popup(window, uri ? uri : "", view);
}

// Wipes the window to full transparency before its children draw. The SOURCE operator matters:
// with the default OVER, painting a colour of alpha 0 would leave the old pixels as they are.
// FALSE lets the drawing of the children go on.
gboolean clear_background(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    return FALSE;
}

// Transparency takes three parts: a visual with an alpha channel, a window background that GTK
// does not paint, and a clear background in the web view. It has to run before the window is
// realised, because the visual cannot change afterwards.
void make_transparent(GtkWidget* window, WebKitWebView* view) {
    // A screen without an alpha visual gives null; the window then keeps its default visual.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(clear_background), nullptr);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
}

// Prepares the two scripts that run at the start of each top-level document, before the page's own
// scripts: the API in the page's world, and the bridge in bridge_world. Frames get neither, so
// they have no bridge to the shell.
GObjectPtr<WebKitUserContentManager> bridge_content_manager(std::string_view label,
                                                            std::optional<std::string_view> popup_label) {
    auto ucm = adopt(webkit_user_content_manager_new());
    auto page_api = page_api_script(label, popup_label, is_software_rendering(current_rendering_environment()));
    g_autoptr(WebKitUserScript) api =
        webkit_user_script_new(page_api.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    auto bridge = bridge_world_script();
    g_autoptr(WebKitUserScript) world =
        webkit_user_script_new_for_world(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm.get(), api);
    webkit_user_content_manager_add_script(ucm.get(), world);
    return ucm;
}

// The room swipe over the main window: three-finger touchpad swipes where the display server reports
// them (Wayland; X11 with XInput 2.4), and precise two-finger scrolls everywhere GTK has them. The
// events always go on to the page unchanged.
struct SwipeMonitor {
    // One monitor serves both gesture kinds: the swipe_ fields add up a touchpad swipe, while
    // scroll, last_scroll and scrolling follow a two-finger scroll. Install it through
    // install_room_swipe, which ties its life to the view.
    Shell* shell = nullptr;
    ScrollSwipeTracker scroll;
    // Event time in milliseconds of the latest scroll delta, meaningful only while scrolling is
    // true.
    guint32 last_scroll = 0;
    bool scrolling = false;
    SwipePoint swipe_start;
    double swipe_dx = 0;
    double swipe_dy = 0;
};

// Not every scroll ends with a stop event, so a pause ends the gesture too. After a delta at 1000,
// one at 1300 still belongs to the same gesture and one at 1301 begins a new one.
constexpr guint32 scroll_gesture_gap_ms = 300;
// GTK reports touchpad scrolling in tenths of the pixels moved.
constexpr double scroll_points_per_unit = 10;

// Turns a position in the view into fractions of its size: in a view of 1000 by 800, the point
// 250, 600 becomes 0.25, 0.75. A view without an area gives nothing, which also avoids dividing by
// zero.
std::optional<SwipePoint> view_fraction(GtkWidget* view, double x, double y) {
    const int width = gtk_widget_get_allocated_width(view);
    const int height = gtk_widget_get_allocated_height(view);
    if (width <= 0 || height <= 0) return std::nullopt;
    return SwipePoint{x / width, y / height};
}

// Watches all events of the view and returns FALSE on every path, so scrolling and clicking in the
// page work as before. Scroll deltas are negated and multiplied by ten: a delta_x of -2 is 20
// points of content moving right, and four in a row reach the 80 points at which the tracker
// fires.
gboolean on_swipe_event(GtkWidget* view, GdkEvent* event, gpointer data) {
    auto* monitor = static_cast<SwipeMonitor*>(data);
    if (event->type == GDK_TOUCHPAD_SWIPE) {
        const auto& swipe = event->touchpad_swipe;
        auto at = view_fraction(view, swipe.x, swipe.y);
        // Swipes with another number of fingers are left alone, and so are events that come while
        // the view has no size.
        if (!at || swipe.n_fingers != 3) return FALSE;
        if (swipe.phase == GDK_TOUCHPAD_GESTURE_PHASE_BEGIN) {
            monitor->swipe_start = *at;
            // Sums start from zero at each begin, so a swipe that ended in a cancel, which has no
            // branch here, leaves nothing behind for the next one.
            monitor->swipe_dx = monitor->swipe_dy = 0;
        } else if (swipe.phase == GDK_TOUCHPAD_GESTURE_PHASE_UPDATE) {
            monitor->swipe_dx += swipe.dx;
            monitor->swipe_dy += swipe.dy;
        } else if (swipe.phase == GDK_TOUCHPAD_GESTURE_PHASE_END) {
            // The direction is judged on the whole movement, once the fingers lift. A swipe
            // without a clear axis gives no direction and emits nothing.
            if (auto direction = swipe_direction(monitor->swipe_dx, monitor->swipe_dy))
                monitor->shell->emit_all("office-room-swipe",
                                         room_swipe_payload(RoomSwipe{*direction, monitor->swipe_start, *at}));
        }
        return FALSE;
    }
    // Wheel clicks come as discrete directions without deltas, so they stop here.
    if (event->type != GDK_SCROLL || event->scroll.direction != GDK_SCROLL_SMOOTH) return FALSE;
    // The source device is the physical one. The event's ordinary device may be the logical
    // pointer that stands for mouse and touchpad together, and a mouse with smooth scrolling must
    // not change rooms.
    GdkDevice* device = gdk_event_get_source_device(event);
    if (!device || gdk_device_get_source(device) != GDK_SOURCE_TOUCHPAD) return FALSE;
    auto at = view_fraction(view, event->scroll.x, event->scroll.y);
    if (!at) return FALSE;
    if (gdk_event_is_scroll_stop_event(event)) {
        // The fingers left the touchpad: what was gathered is thrown away, and the next delta
        // begins a new gesture at its own position.
        monitor->scroll.cancel();
        monitor->scrolling = false;
        return FALSE;
    }
    // The times are unsigned 32-bit values, so the difference stays right when the clock wraps
    // around to zero.
    if (!monitor->scrolling || event->scroll.time - monitor->last_scroll > scroll_gesture_gap_ms) {
        monitor->scroll.begin(*at);
        monitor->scrolling = true;
    }
    // Updated with each delta, so the limit measures the pause between two events and not the
    // length of the gesture; a slow, steady scroll stays one gesture.
    monitor->last_scroll = event->scroll.time;
    // GTK's deltas say where the view scrolls to; the tracker takes where the content moves.
    if (auto swipe = monitor->scroll.add(-event->scroll.delta_x * scroll_points_per_unit,
                                         -event->scroll.delta_y * scroll_points_per_unit, *at))
        monitor->shell->emit_all("office-room-swipe", room_swipe_payload(*swipe));
    return FALSE;
}

// The view owns the monitor through its object data and deletes it when it is finalised, so the
// signal handler cannot outlive the data it is given.
void install_room_swipe(Shell* shell, WebKitWebView* view) {
    auto* monitor = new SwipeMonitor{.shell = shell};
    g_object_set_data_full(G_OBJECT(view), "plinthwick-room-swipe", monitor,
                           [](gpointer data) { delete static_cast<SwipeMonitor*>(data); });
    // Without these masks GDK would not deliver smooth deltas and touchpad gestures to the view.
    gtk_widget_add_events(GTK_WIDGET(view), GDK_SMOOTH_SCROLL_MASK | GDK_TOUCHPAD_GESTURE_MASK);
    g_signal_connect(view, "event", G_CALLBACK(on_swipe_event), monitor);
}

}  // namespace

// Queues a task for the main loop from any thread. It never runs inside this call, even on the
// main thread, and tasks run in the order they were posted. The default priority, higher than that
// of idle work, keeps messages from waiting behind redraws.
void post_to_main(std::function<void()> task) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(task)), delete_posted);
}

// Must run on the main thread, which it records for on_main_thread. The web context, its scheme
// and the operations are all ready when it returns, before create_window can build the first view
// on them.
Shell::Shell(const AppPaths& paths, const AssetTable& assets, ShellDelegate& delegate)
    : paths_(paths), assets_(assets), delegate_(delegate) {
    main_thread_id = std::this_thread::get_id();
    // Kept in named strings because the manager's constructor takes bare character pointers, which
    // must stay valid through the call.
    auto data_dir = (paths.data_dir / "webview").string();
    auto cache_dir = (paths.data_dir / "webview-cache").string();
    g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    context_ = adopt(webkit_web_context_new_with_website_data_manager(manager));
    std::string scheme(app_scheme);
    // The const is cast away only to fit the untyped data pointer; serve_request casts it back to
    // const. No destroy notify is given, so the context does not own the table.
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), serve_request,
                                           const_cast<AssetTable*>(&assets_), nullptr);
    auto* security = webkit_web_context_get_security_manager(context_.get());
    // Marks the scheme as secure, so that pages served by it may use what browsers keep for secure
    // contexts. The call below lets the scheme take part in cross-origin requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    downloads_.attach(context_.get());
    register_operations();
}

// Trays, menus and images close while their windows still exist. Each gtk_widget_destroy then runs
// window_destroyed, which erases that window and perhaps its drag previews, so the loop takes the
// first entry afresh each time instead of iterating.
Shell::~Shell() {
    trays_.close_all();
    menus_.close_all();
    images_.close_all();
    while (!windows_.empty()) gtk_widget_destroy(windows_.begin()->second->window);
}

// Links a page message to its window. Null means that no open window has this token, for example
// because it was closed while the message was on its way.
ShellWindow* Shell::window_with_token(std::string_view token) const {
    for (const auto& [label, window] : windows_) {
        if (window->token == token) return window.get();
    }
    return nullptr;
}

ShellWindow* Shell::window_of_view(WebKitWebView* view) const {
    for (const auto& [label, window] : windows_) {
        if (window->view == view) return window.get();
    }
    return nullptr;
}

// The pointer is borrowed from windows_ and ends with the window, so look the label up again in
// work that runs later, as deliver_channel does.
ShellWindow* Shell::find(std::string_view label) const {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

// Builds a window with its own content manager and settings, and starts loading its page; the
// pop-up takes the other road, through open_popup.
std::expected<void, std::string> Shell::create_window(const WindowConfig& config) {
    auto built = build_window(config, nullptr);
    if (!built) return std::unexpected(built.error());
    return {};
}

// With related null it makes a full window: own content manager, settings, menu bar, loading and
// showing. With a related view it makes the pop-up, which shares these with its opener and is
// loaded by WebKit and shown by open_popup. A label already in use is refused before anything is
// created.
std::expected<ShellWindow*, std::string> Shell::build_window(const WindowConfig& config, WebKitWebView* related) {
    if (find(config.label)) return std::unexpected("La finestra " + config.label + " esiste già.");
    // Allocated on its own because signal handlers keep the bare pointer: moving the unique_ptr
    // into windows_ later does not change the address.
    auto owned = std::make_unique<ShellWindow>();
    auto* window = owned.get();
    window->shell = this;
    window->label = config.label;
    window->closable = config.closable;
    window->opener = config.opener;
    window->minimizable = config.minimizable;
    window->always_on_top = config.always_on_top;
    // Each window gets its token here, the pop-up included, since it shares the message handler
    // with its opener and could not be told apart otherwise.
    window->token = new_window_token();

    if (related) {
        // A related view takes over the content manager and settings of the opener. window->ucm
        // stays null, which window_destroyed reads as nothing of its own to disconnect.
        window->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(related));
    } else {
        window->ucm = bridge_content_manager(config.label, opens_popups(config.label)
                                                               ? std::optional<std::string_view>(call_camera_label)
                                                               : std::nullopt);
        // Connected before the handler is registered, so no message can arrive while nobody
        // listens. The detail after the two colons limits the signal to messages for
        // bridge_handler.
        g_signal_connect(window->ucm.get(),
                         (std::string("script-message-with-reply-received::") + bridge_handler).c_str(),
                         G_CALLBACK(on_message), window);
        webkit_user_content_manager_register_script_message_handler_with_reply(window->ucm.get(), bridge_handler,
                                                                               bridge_world);
        g_autoptr(WebKitSettings) settings = webkit_settings_new();
        webkit_settings_set_enable_developer_extras(settings, TRUE);
        webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
        if (mock_capture_) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
        // Built with g_object_new because the context and the content manager can only be given
        // while the view is constructed.
        window->view =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                         window->ucm.get(), "settings", settings, nullptr));
    }
    // The window is the data of these handlers, and window_destroyed finds and disconnects them by
    // that pointer. A handler connected with other data would be missed there.
    g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), window);
    g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), window);

    window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* gtk_window = GTK_WINDOW(window->window);
    gtk_window_set_title(gtk_window, config.title.c_str());
    gtk_window_set_default_size(gtk_window, config.width, config.height);
    gtk_window_set_resizable(gtk_window, config.resizable);
    gtk_window_set_decorated(gtk_window, config.decorations);
    gtk_window_set_keep_above(gtk_window, config.always_on_top);
    gtk_window_set_skip_taskbar_hint(gtk_window, config.skip_taskbar);
    gtk_window_set_deletable(gtk_window, config.closable);
    gtk_window_set_focus_on_map(gtk_window, config.focus);
    // GTK has no switch for the minimise button, so the utility type asks the window manager to
    // leave it out.
    if (!config.minimizable) gtk_window_set_type_hint(gtk_window, GDK_WINDOW_TYPE_HINT_UTILITY);
    if (config.on_all_workspaces) gtk_window_stick(gtk_window);
    if (config.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    // Both coordinates are needed; one alone is ignored. Zero counts as given, since the test is
    // whether a value is present.
    if (config.x && config.y) gtk_window_move(gtk_window, *config.x, *config.y);
    // One positive minimum is enough to set the hint, and the other goes along as it is: a width
    // of 300 without a height gives 300 by 0. A maximum needs both values.
    if (config.min_width > 0 || config.min_height > 0) {
        window->geometry.min_width = config.min_width;
        window->geometry.min_height = config.min_height;
        window->hints = static_cast<GdkWindowHints>(window->hints | GDK_HINT_MIN_SIZE);
    }
    if (config.max_width && config.max_height) {
        window->geometry.max_width = *config.max_width;
        window->geometry.max_height = *config.max_height;
        window->hints = static_cast<GdkWindowHints>(window->hints | GDK_HINT_MAX_SIZE);
    }
    // GTK reads only those geometry fields whose flag is set, so the flags are gathered above and
    // handed over in one call.
    if (window->hints) gtk_window_set_geometry_hints(gtk_window, nullptr, &window->geometry, window->hints);
    // Before the window is first shown, while its visual can still be chosen.
    if (config.transparent) make_transparent(window->window, window->view);
    g_autoptr(GtkAccelGroup) keys = gtk_accel_group_new();
    // The window takes its own reference to the group, so the automatic pointer may drop the one
    // held here at the end of the function.
    gtk_window_add_accel_group(gtk_window, keys);
    window->keys = keys;
    window->content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Packed from the end, so that a widget packed from the start lands above the page.
    gtk_box_pack_end(GTK_BOX(window->content), GTK_WIDGET(window->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window->window), window->content);
    gtk_widget_show(window->content);
    g_signal_connect(window->window, "delete-event", G_CALLBACK(on_delete_event), window);
    g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window);
    if (opens_popups(config.label)) g_signal_connect(window->view, "create", G_CALLBACK(on_create), window);
    // Other windows have no handler, so their requests for camera or microphone get WebKit's
    // default refusal.
    if (config.label == "main" || config.label == call_camera_label) {
        g_signal_connect(window->view, "permission-request", G_CALLBACK(on_permission_request), window);
    }
    if (config.label == "main" && !related) install_room_swipe(this, window->view);

    // The window enters the table before its page loads: on_message and the delivery functions
    // find windows only here, so an early message from the page would otherwise be turned away.
    windows_.emplace(config.label, std::move(owned));
    // The menu bar, for every window with a page of its own.
    if (!related) menus_.refresh_menu_bar(*window);
    gtk_widget_show(GTK_WIDGET(window->view));
    // Loading comes last, when the handlers and the table entry are in place. A pop-up is skipped
    // because WebKit loads it after the "create" signal returns its view.
    if (!related) webkit_web_view_load_uri(window->view, config.url.c_str());
    if (config.visible && !related) gtk_widget_show(window->window);
    return window;
}

// Opens the call-camera window, the one pop-up allowed, and returns null for anything else. It
// needs the exact address of the call page on the opener's own origin, and no such window may be
// open yet.
GtkWidget* Shell::open_popup(ShellWindow& opener, const std::string& uri, WebKitWebView* related) {
    const char* current = webkit_web_view_get_uri(opener.view);
    if (!current) return nullptr;
    g_autofree gchar* allowed = g_uri_resolve_relative(current, "/call-window.html", G_URI_FLAGS_NONE, nullptr);
    if (!allowed || uri != allowed || find(call_camera_label)) return nullptr;

    WindowConfig config;
    config.label = call_camera_label;
    config.url = uri;
    config.title = "Plinthwick";
    config.width = 360;
    config.height = 232;
    config.center = true;
    // The call window appears without taking the keyboard from the window the user is working in.
    config.focus = false;
    config.always_on_top = true;
    config.on_all_workspaces = true;
    config.transparent = true;
    // Makes close_requested hold the window open, so the window manager cannot close it. The
    // page's own window.close arrives as the "close" signal below, which destroys the window
    // directly.
    config.closable = false;
    config.minimizable = false;
    auto built = build_window(config, related);
    if (!built) return nullptr;
    ShellWindow* popup = *built;
    // The page's requested size is known once WebKit is ready to show it.
    g_signal_connect(popup->view, "ready-to-show", G_CALLBACK(+[](WebKitWebView* view, gpointer data) {
                         auto* window = static_cast<ShellWindow*>(data);
                         GdkRectangle geometry{};
                         webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
                         // A page that asked for no size leaves the default of 360 by 232 in
                         // place.
                         if (geometry.width > 0 && geometry.height > 0) {
                             gtk_window_resize(GTK_WINDOW(window->window), geometry.width, geometry.height);
                         }
                         gtk_window_deiconify(GTK_WINDOW(window->window));
                         gtk_widget_show(window->window);
                     }),
                     popup);
    g_signal_connect(popup->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                         gtk_widget_destroy(static_cast<ShellWindow*>(data)->window);
                     }),
                     popup);
    return GTK_WIDGET(popup->view);
}

// Runs from the "destroy" signal, whichever way the window went. The helpers let go of the label
// first, then the handlers are cut, and only then is the ShellWindow freed; a late signal would
// otherwise reach freed memory.
void Shell::window_destroyed(ShellWindow& window) {
    dialogs_.cancel_window(window.label);
    trays_.close_window(window.label);
    menus_.close_window(window.label);
    images_.close_window(window.label);
    g_signal_handlers_disconnect_by_data(window.view, &window);
    // Only a window that made its own content manager disconnects it. The pop-up shares its
    // opener's, whose handler belongs to the opener and must go on working.
    if (window.ucm) {
        g_signal_handlers_disconnect_by_data(window.ucm.get(), &window);
        window.ucm.reset();
    }
    // A copy, because the erase below frees the window together with its label, and the label is
    // still needed for the previews.
    const std::string label = window.label;
    auto found = windows_.find(label);
    // The entry goes only if it is this very window, so another window under the same label would
    // keep its place.
    if (found != windows_.end() && found->second.get() == &window) windows_.erase(found);
    close_drag_previews_of(label);
}

// A drag preview lives only as long as the drag of the page that made it: a
// window closed mid-drag takes its previews along, which its page, gone,
// can no longer close.
void Shell::close_drag_previews_of(const std::string& opener) {
    // Gathered first and destroyed afterwards: destroying a preview comes back into
    // window_destroyed, which erases from windows_ and would break an iteration in progress.
    std::vector<GtkWidget*> previews;
    for (const auto& [label, window] : windows_) {
        if (window->opener == opener && label.starts_with("board-preview-")) previews.push_back(window->window);
    }
    for (GtkWidget* preview : previews) gtk_widget_destroy(preview);
}

// A new document knows nothing of the listeners and channels of the old one, so both are dropped
// when loading starts. A channel made at generation 3 falls silent once a reload makes it 4. The
// state is reset before the delegate hears of the load.
void Shell::load_changed(ShellWindow& window, LoadEvent event) {
    if (event == LoadEvent::Started) {
        window.listening.clear();
        ++window.generation;
    }
    delegate_.page_load(window.label, event);
}

// True keeps the window open. A window that is not closable answers by itself, without asking the
// delegate.
bool Shell::close_requested(ShellWindow& window) {
    if (!window.closable) return true;
    return delegate_.close_requested(window.label);
}

bool Shell::has_window(std::string_view label) const {
    return find(label) != nullptr;
}

// A copy of the labels, so the caller may open or destroy windows while going through it.
std::vector<std::string> Shell::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    return labels;
}

void Shell::show(std::string_view label) {
    if (auto* window = find(label)) gtk_widget_show(window->window);
}

void Shell::hide(std::string_view label) {
    if (auto* window = find(label)) gtk_widget_hide(window->window);
}

// Presenting also shows a hidden window and restores a minimised one, besides raising it.
void Shell::focus(std::string_view label) {
    if (auto* window = find(label)) gtk_window_present(GTK_WINDOW(window->window));
}

void Shell::unminimize(std::string_view label) {
    if (auto* window = find(label)) gtk_window_deiconify(GTK_WINDOW(window->window));
}

// Takes the window down at once, without asking close_requested; request_close is the way that can
// be refused.
void Shell::destroy(std::string_view label) {
    if (auto* window = find(label)) gtk_widget_destroy(window->window);
}

// Acts like the close button: it leads through on_delete_event to close_requested, so the window
// may stay open.
void Shell::request_close(std::string_view label) {
    if (auto* window = find(label)) gtk_window_close(GTK_WINDOW(window->window));
}

void Shell::reload(std::string_view label) {
    if (auto* window = find(label)) webkit_web_view_reload(window->view);
}

// Works because build_window turns on the developer extras in the settings.
void Shell::open_inspector(std::string_view label) {
    if (auto* window = find(label)) webkit_web_inspector_show(webkit_web_view_get_inspector(window->view));
}

bool Shell::is_visible(std::string_view label) const {
    auto* window = find(label);
    return window && gtk_widget_get_visible(window->window);
}

GtkWidget* Shell::gtk_window(std::string_view label) const {
    auto* window = find(label);
    return window ? window->window : nullptr;
}

// An unknown window and one that has loaded nothing yet both give an empty string.
std::string Shell::current_uri(std::string_view label) const {
    auto* window = find(label);
    const char* uri = window ? webkit_web_view_get_uri(window->view) : nullptr;
    return uri ? uri : "";
}

// The channel is bound to the document loaded now; after the next load its messages are dropped.
std::shared_ptr<ipc::Channel> Shell::page_channel(const ShellWindow& window, std::uint64_t id) {
    return std::make_shared<PageChannel>(this, window.label, window.generation, id);
}

// Expects an object with "kind", a name and optional "args". Kind "shell" runs an operation here,
// kind "invoke" goes to the delegate, and anything else is rejected. Every path either answers
// through reply or hands it on.
void Shell::handle_message(ShellWindow& window, const std::string& text,
                           std::function<void(ipc::CommandResult)> reply) {
    if (tracing_) {
        std::lock_guard lock(trace_mutex_);
        trace_.push_back(std::chrono::steady_clock::now());
    }
    // With exceptions off, broken text parses to a discarded value, which is not an object and so
    // fails the check below.
    Json message = Json::parse(text, nullptr, false);
    // A missing key and one that is not a string both read as empty. It relies on the message
    // being an object, so it is called only after that check.
    auto text_field = [&](const char* key) {
        auto found = message.find(key);
        return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    if (!message.is_object()) {
        reply(std::unexpected(std::string("Messaggio non valido.")));
        return;
    }
    const auto kind = text_field("kind");
    Json args = message.contains("args") ? message["args"] : Json::object();
    // The name stands under "command" for an invoke and under "operation" otherwise, as in
    // {"kind":"shell","operation":"app.name"}.
    const auto name = text_field(kind == "invoke" ? "command" : "operation");
    if (kind == "shell") {
        run_operation(window, name, args, [reply](const OperationResult& result) {
            if (result) {
                reply(ipc::CommandValue(*result));
            } else {
                reply(std::unexpected(result.error()));
            }
        });
        return;
    }
    if (kind != "invoke") {
        reply(std::unexpected(std::string("Messaggio non valido.")));
        return;
    }
    // The factory copies the label and the generation instead of keeping the window, since a
    // command may open its channels after the window is gone.
    ipc::ChannelFactory channels = [this, label = window.label, generation = window.generation](std::uint64_t id) {
        return std::make_shared<PageChannel>(this, label, generation, id);
    };
    // The original moves into the Invoke, so a copy is kept for the case where the delegate
    // returns false and the answer has to come from here.
    auto keep = reply;
    if (!delegate_.invoke(ipc::Invoke{name, std::move(args), window.label, std::move(channels), std::move(reply)})) {
        keep(std::unexpected(ipc::CommandError(ipc::ErrorCode::unknown_command, ipc::command_not_found(name))));
    }
}

// Callable from any thread. The payload becomes text at once and the event name is copied, because
// the task runs after the caller's arguments may be gone.
void Shell::emit_all(std::string_view event, const Json& payload) {
    post_to_main([this, event = std::string(event), text = dump(payload)] { deliver("", event, text, "native"); });
}

// For payloads that are JSON text already; the text is neither parsed nor checked here, so it must
// be valid.
void Shell::emit_all_json(std::string_view event, std::string payload_json) {
    post_to_main(
        [this, event = std::string(event), text = std::move(payload_json)] { deliver("", event, text, "native"); });
}

void Shell::emit_to(std::string_view window_label, std::string_view event, const Json& payload) {
    post_to_main([this, label = std::string(window_label), event = std::string(event), text = dump(payload)] {
        // An empty label would mean every window; emit_to means one.
        if (!label.empty()) deliver(label, event, text, "native");
    });
}

// Sends an event to one window, or to all when the target is empty, and has to run on the main
// thread. A window is skipped unless its page has asked for this event through event.listen and
// still shows the application's origin.
void Shell::deliver(std::string_view target, std::string_view event, const std::string& payload_json,
                    std::string_view source_label) {
    const auto script = deliver_event_script(event, payload_json, source_label);
    for (const auto& [label, window] : windows_) {
        if (!target.empty() && label != target) continue;
        if (!window->listening.contains(std::string(event))) continue;
        const char* uri = webkit_web_view_get_uri(window->view);
        if (!uri || !is_app_origin(uri)) continue;
        // The null world name means the page's own world, where its listeners live, unlike the
        // token script, which goes to bridge_world.
        webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }
}

void Shell::deliver_channel(const std::string& label, std::uint64_t generation, std::uint64_t id,
                            const std::string& message_json) {
    auto* window = find(label);
    // The window may have closed, or loaded another document, since the channel was made. Channel
    // ids come from the page, so an old message could otherwise reach a new channel with the same
    // number.
    if (!window || window->generation != generation) return;
    const char* uri = webkit_web_view_get_uri(window->view);
    if (!uri || !is_app_origin(uri)) return;
    auto script = deliver_channel_script(id, message_json);
    webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Runs the text as the body of an asynchronous function in the page, so it has to use return to
// give a value, and a promise is awaited. An unknown window calls done before this function
// returns; otherwise done is called later, from the main loop.
void Shell::evaluate(std::string_view label, const std::string& function_body,
                     std::function<void(std::expected<Json, std::string>)> done) {
    auto* window = find(label);
    if (!window) {
        done(std::unexpected("La finestra " + std::string(label) + " non esiste."));
        return;
    }
    using Done = std::function<void(std::expected<Json, std::string>)>;
    webkit_web_view_call_async_javascript_function(
        window->view, function_body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            // Takes back the callback allocated for the C interface, so it is freed on the error
            // path and on the normal one.
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (!value) {
                (*done)(std::unexpected(std::string(error ? error->message : "errore")));
                return;
            }
            // A function that returns nothing yields undefined, which has no JSON form and is
            // reported as null.
            Json json = nullptr;
            if (!jsc_value_is_undefined(value)) {
                g_autofree gchar* text = jsc_value_to_json(value, 0);
                if (text) json = Json::parse(text, nullptr, false);
            }
            (*done)(json);
        },
        new Done(std::move(done)));
}

// Names the declared capabilities that have no handler in the table; run_sync_operation would
// answer these as not yet available.
std::vector<std::string> Shell::unbuilt_operations() const {
    std::vector<std::string> unbuilt;
    for (const auto& capability : capabilities()) {
        if (capability.facility == "path") continue;  // every path operation is one function
        if (operations_.contains(capability.operation)) continue;
        unbuilt.push_back(capability.operation);
    }
    return unbuilt;
}

// Both switching on and switching off empty the trace, so call take_message_trace before switching
// off.
void Shell::trace_messages(bool enabled) {
    std::lock_guard lock(trace_mutex_);
    trace_.clear();
    tracing_ = enabled;
}

// Hands over the recorded arrival times and leaves an empty list, so a second call returns only
// what came in between.
std::vector<std::chrono::steady_clock::time_point> Shell::take_message_trace() {
    std::lock_guard lock(trace_mutex_);
    return std::exchange(trace_, {});
}

// The window an operation acts on: the one named by "label", or the caller when there is no such
// string. A label that names no open window gives null and not the caller, so the result has to be
// checked.
ShellWindow* Shell::target_of(ShellWindow& caller, const Json& args) {
    if (args.is_object() && args.contains("label") && args["label"].is_string()) {
        return find(args["label"].get<std::string>());
    }
    return &caller;
}

// Chooses between the asynchronous and the direct form of an operation. The asynchronous handler
// is called only for a known name that the calling window is granted; all other cases go through
// run_sync_operation, which repeats the checks and words the rejection.
void Shell::run_operation(ShellWindow& caller, const std::string& name, const Json& args, OperationDone done) {
    // Unknown and refused names get their rejection from the synchronous path.
    const Capability* capability = find_capability(name);
    const auto* asynchronous = operations_.find_async(name);
    if (!capability || !is_granted(*capability, caller.label) || !asynchronous) {
        done(run_sync_operation(caller, name, args));
        return;
    }
    // Catches only what the handler throws before it returns, typically a missing or mistyped
    // argument. The handler gets a copy of done, so the original is still usable in the catch.
    try {
        (*asynchronous)(caller, args, done);
    } catch (const std::exception& error) {
        done(std::unexpected("Argomenti non validi per " + name + ": " + error.what()));
    }
}

// Checks in a fixed order: the name must be known, then granted to the caller's label, and only
// then is anything run. An unknown name and a forbidden one get different error codes.
Shell::OperationResult Shell::run_sync_operation(ShellWindow& caller, const std::string& name, const Json& args) {
    const Capability* capability = find_capability(name);
    if (!capability) {
        return std::unexpected(
            ipc::CommandError(ipc::ErrorCode::unknown_command, "Operazione " + name + " sconosciuta."));
    }
    if (!is_granted(*capability, caller.label)) {
        return std::unexpected(
            ipc::CommandError(ipc::ErrorCode::access_denied,
                              "Operazione " + name + " non consentita per la finestra " + caller.label + "."));
    }
    try {
        // The path operations share one function and have no entries in the table. If it returns
        // nothing for the name, the lookup goes on below.
        if (capability->facility == "path") {
            if (auto result = run_path_operation(name, args, paths_)) return *result;
        }
        const auto* operation = operations_.find(name);
        if (!operation) return std::unexpected("L'operazione " + name + " non è ancora disponibile.");
        return (*operation)(caller, args);
    } catch (const std::exception& error) {
        // Handlers read their arguments with at() and get(), which throw on a missing key or a
        // wrong type. The exception becomes an error answer here, so handlers need no checks of
        // their own for that.
        return std::unexpected("Argomenti non validi per " + name + ": " + error.what());
    }
}

// The application events of the mobile shells (the back button) never
// happen on this desktop, so a listener is never called and there is
// nothing to keep: registering answers the listener's channel id.
void Shell::register_app_listener_operations() {
    operations_.add("app.registerListener", [](ShellWindow&, const Json& args) -> std::expected<Json, std::string> {
        // The value is not kept; reading it makes a call without a proper event name fail as
        // invalid arguments.
        args.at("event").get<std::string>();
        return Json(args.at("handler").at(std::string(ipc::channel_key)).get<std::uint64_t>());
    });
    operations_.add("app.removeListener", [](ShellWindow&, const Json& args) -> std::expected<Json, std::string> {
        args.at("event").get<std::string>();
        args.at("channelId").get<std::uint64_t>();
        return Json(nullptr);
    });
}

// Fills the operations table, once, from the constructor. A handler is reached only when its name
// also has a capability that is granted to the calling window, so an entry here alone does not
// open it to pages.
void Shell::register_operations() {
    operations_.add("app.name",
                    [](ShellWindow&, const Json&) -> std::expected<Json, std::string> { return Json(product::name); });
    operations_.add("app.version", [](ShellWindow&, const Json&) -> std::expected<Json, std::string> {
        return Json(product::version);
    });
    operations_.add("app.identifier", [](ShellWindow&, const Json&) -> std::expected<Json, std::string> {
        return Json(product::identifier);
    });
    operations_.add("app.shellVersion", [](ShellWindow&, const Json&) -> std::expected<Json, std::string> {
        return Json(product::version);
    });
    operations_.add("app.bundleType",
                    [](ShellWindow&, const Json&) -> std::expected<Json, std::string> { return Json("deb"); });
    operations_.add("app.supportsMultipleWindows",
                    [](ShellWindow&, const Json&) -> std::expected<Json, std::string> { return Json(true); });
    register_app_listener_operations();
    operations_.add("event.listen", [this](ShellWindow& caller, const Json& args) -> std::expected<Json, std::string> {
        auto event = args.at("event").get<std::string>();
        // Noted on the window itself, where deliver looks it up. The list is emptied when a new
        // document starts loading, so each page has to register again.
        caller.listening.insert(event);
        // The cursor and work area watches are told of a listener only when their own event is
        // asked for.
        if (event == cursor_moved_event) cursor_watch_.listener_added(caller.label);
        if (event == work_area_changed_event) work_area_watch_.listener_added(caller);
        return Json(nullptr);
    });
    operations_.add("event.unlisten", [](ShellWindow& caller, const Json& args) -> std::expected<Json, std::string> {
        caller.listening.erase(args.at("event").get<std::string>());
        return Json(nullptr);
    });
    operations_.add("event.emit", [this](ShellWindow& caller, const Json& args) -> std::expected<Json, std::string> {
        // Delivered directly, without posting, since operations run on the main thread. A missing
        // payload travels as null, and the sender receives the event as well if it listens for it.
        deliver("", args.at("event").get<std::string>(), dump(args.value("payload", Json())), caller.label);
        return Json(nullptr);
    });
    operations_.add("event.emitTo", [this](ShellWindow& caller, const Json& args) -> std::expected<Json, std::string> {
        auto target = args.at("label").get<std::string>();
        // To deliver, an empty target means every window, so an empty label is dropped here
        // instead of becoming a broadcast.
        if (!target.empty()) {
            deliver(target, args.at("event").get<std::string>(), dump(args.value("payload", Json())), caller.label);
        }
        return Json(nullptr);
    });
    register_window_operations();
    menus_.register_operations(operations_);
    dialogs_.register_operations(operations_);
    images_.register_operations(operations_);
    // Created during construction because notify_desktop uses it without a null check. It asks by
    // label whether a window is still open.
    notifications_ = std::make_shared<NotificationCenter>([this](std::string_view label) { return has_window(label); });
    notifications_->register_operations(
        operations_, [this](const ShellWindow& window, std::uint64_t id) { return page_channel(window, id); });
    trays_.register_operations(operations_);
    register_resource_operations();
}

// A page closes its menus and images alike by their resource ids.
void Shell::register_resource_operations() {
    operations_.add("resources.close", [this](ShellWindow&, const Json& args) -> std::expected<Json, std::string> {
        auto id = args.at("rid").get<std::uint64_t>();
        // Menus are asked first, and images only when no menu had the id; the error is given when
        // neither knew it.
        if (!menus_.close(id) && !images_.close(id)) return std::unexpected(std::string("Risorsa inesistente."));
        return Json(nullptr);
    });
}

// Shows a notification on behalf of the native side rather than a page. The callback is handed on
// to the notification center together with the href.
std::expected<void, std::string> Shell::notify_desktop(const std::string& title, const std::string& body,
                                                       const std::string& href,
                                                       std::function<void(const std::string& href)> clicked) {
    auto posted = notifications_->post_native(title, body, href, std::move(clicked));
    if (!posted) return std::unexpected(posted.error());
    return {};
}

// An unknown window gives JSON null, which the caller can tell from an empty list of items.
Json Shell::menu_bar_items(std::string_view label) const {
    auto* window = find(label);
    return window ? menus_.bar_items(*window) : Json(nullptr);
}

std::expected<void, std::string> Shell::set_main_menu(const Json& items) {
    return menus_.set_main_menu(items);
}

std::expected<HeldMenu, std::string> Shell::build_own_menu(const Json& items,
                                                           std::function<void(const std::string& id)> chosen) {
    return menus_.build_own_menu(items, std::move(chosen));
}

}  // namespace plinthwick::shell
