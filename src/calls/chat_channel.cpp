/*
 * Carries chat text and state changes between one WebRTC data channel and an event channel. attach
 * takes a data channel over and connects two signal handlers, which report through a shared
 * Reporter; send checks and writes outgoing text; close silences the Reporter before letting the
 * channel go. mutex_ guards the ChatChannel itself and counter_mutex the Reporter. Where both are
 * needed mutex_ is taken first, and the handlers take only the second.
 */
#include "calls/chat_channel.hpp"

#include <cstring>

namespace plinthwick::calls {

// Shared by the attach step and the state handler: the counter tells the
// attach step whether the handler has already reported a newer state.
struct ChatChannel::Reporter {
    std::shared_ptr<ipc::Channel> events;
    // Guards the two fields below and is held while an event is sent, so events leave in order.
    // The event channel must therefore not call close from within its send on the same thread.
    std::mutex counter_mutex;
    unsigned state_changes = 0;
    // Set by close and not cleared again; each attached channel gets a new Reporter.
    bool silenced = false;
};

namespace {

using ReporterRef = std::shared_ptr<ChatChannel::Reporter>;

const char* state_name(GstWebRTCDataChannelState state) {
    switch (state) {
        case GST_WEBRTC_DATA_CHANNEL_STATE_OPEN:
            return "open";
        case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING:
            return "closing";
        case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED:
            return "closed";
        default:
            return "connecting";
    }
}

GstWebRTCDataChannelState state_of(GstWebRTCDataChannel* channel) {
    GstWebRTCDataChannelState state{};
    g_object_get(channel, "ready-state", &state, nullptr);
    return state;
}

// The caller must hold counter_mutex.
void send_state(ChatChannel::Reporter& reporter, GstWebRTCDataChannelState state) {
    if (reporter.silenced) return;
    reporter.events->send(Json{{"type", "dataState"}, {"state", state_name(state)}});
}

void on_state(GObject* channel, GParamSpec*, gpointer data) {
    auto& reporter = **static_cast<ReporterRef*>(data);
    std::lock_guard lock(reporter.counter_mutex);
    ++reporter.state_changes;
    send_state(reporter, state_of(GST_WEBRTC_DATA_CHANNEL(channel)));
}

// Text that is null, too long or not valid UTF-8 is dropped without an event. These checks use
// only the message, so they run before the lock.
void on_message(GstWebRTCDataChannel*, const gchar* text, gpointer data) {
    auto& reporter = **static_cast<ReporterRef*>(data);
    if (!text) return;
    auto length = std::strlen(text);
    if (length > ChatChannel::kMaxTextBytes || !g_utf8_validate(text, static_cast<gssize>(length), nullptr)) return;
    std::lock_guard lock(reporter.counter_mutex);
    if (reporter.silenced) return;
    reporter.events->send(Json{{"type", "dataMessage"}, {"text", std::string(text, length)}});
}

// Each handler owns a heap-allocated shared_ptr, released with its closure, so the Reporter
// outlives the ChatChannel for a handler that is still running.
void free_reporter_ref(gpointer data, GClosure*) {
    delete static_cast<ReporterRef*>(data);
}

}  // namespace

ChatChannel::~ChatChannel() {
    close();
}

// Takes over the caller's reference to `channel` on both paths. A channel with another label, a
// second channel, or one arriving after close is closed and released.
void ChatChannel::attach(GstWebRTCDataChannel* channel, std::shared_ptr<ipc::Channel> events) {
    std::lock_guard lock(mutex_);
    g_autofree gchar* label = nullptr;
    g_object_get(channel, "label", &label, nullptr);
    bool wanted = label && std::strcmp(label, kLabel) == 0 && !channel_ && !closed_;
    if (!wanted) {
        gst_webrtc_data_channel_close(channel);
        g_object_unref(channel);
        return;
    }
    auto reporter = std::make_shared<Reporter>();
    reporter->events = std::move(events);
    state_handler_ = g_signal_connect_data(channel, "notify::ready-state", G_CALLBACK(on_state),
                                           new ReporterRef(reporter), free_reporter_ref, GConnectFlags{});
    message_handler_ = g_signal_connect_data(channel, "on-message-string", G_CALLBACK(on_message),
                                             new ReporterRef(reporter), free_reporter_ref, GConnectFlags{});
    // The handlers are connected first so that no change is missed, and the count is read before
    // the state. If the state is read as connecting and the handler then reports open, the count
    // has gone from 0 to 1 and the stale "connecting" is not sent after "open".
    unsigned seen;
    {
        std::lock_guard counter(reporter->counter_mutex);
        seen = reporter->state_changes;
    }
    auto state = state_of(channel);
    {
        std::lock_guard counter(reporter->counter_mutex);
        if (reporter->state_changes == seen) send_state(*reporter, state);
    }
    channel_ = channel;
    reporter_ = std::move(reporter);
}

std::expected<void, std::string> ChatChannel::send(const std::string& operation,
                                                   const std::optional<std::string>& text) {
    std::lock_guard lock(mutex_);
    if (!channel_) return std::unexpected("native-data-missing");
    if (operation != "send") return std::unexpected("native-data-operation");
    if (!text) return std::unexpected("native-data-empty");
    guint64 buffered = 0;
    g_object_get(channel_, "buffered-amount", &buffered, nullptr);
    // The buffer limit looks at what is already queued, without the new text. Because this test
    // precedes the one for empty text, an empty message on a channel that is not open still gives
    // an error.
    if (text->size() > kMaxTextBytes || state_of(channel_) != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN ||
        buffered > kMaxBufferedBytes)
        return std::unexpected("native-data-unavailable");
    // GStreamer 1.22 breaks the whole SCTP association on an empty string
    // ("Could not write to resource"), so an empty message is not sent.
    if (text->empty()) return {};
    g_autoptr(GError) error = nullptr;
    if (!gst_webrtc_data_channel_send_string_full(channel_, text->c_str(), &error)) {
        return std::unexpected("failed to send data, dc not open? send buffer is full ?");
    }
    return {};
}

// May be called repeatedly. closed_ is set even when nothing is attached, so a later attach is
// refused.
void ChatChannel::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (!channel_) return;
    {
        // A handler already running finishes without sending.
        std::lock_guard counter(reporter_->counter_mutex);
        reporter_->silenced = true;
    }
    // Disconnecting does not wait for a running handler, which is why silencing comes first. With
    // the handlers gone, the close below sends no dataState event.
    g_signal_handler_disconnect(channel_, state_handler_);
    g_signal_handler_disconnect(channel_, message_handler_);
    gst_webrtc_data_channel_close(channel_);
    g_object_unref(channel_);
    channel_ = nullptr;
    reporter_.reset();
}

}  // namespace plinthwick::calls
