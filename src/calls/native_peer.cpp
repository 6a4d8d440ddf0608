/*
 * Runs one WebRTC connection as a GStreamer pipeline around webrtcbin, turning requests into
 * library calls and library signals into JSON events. Descriptions, remote candidates and changes
 * to sending lines are posted to one operation queue and answer through a callback. Outgoing
 * samples go from a track's feed through appsrc, encoder and payloader into a webrtcbin sink pad;
 * incoming ones go from a source pad through decodebin and an appsink into the received track's
 * feed. The peer and its signal handlers share a Context guarded by small mutexes and a closed
 * flag. open() makes a playing peer, and close(), which the destructor also calls, ends it for
 * good.
 */
#include "calls/native_peer.hpp"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>
#include <thread>

#include "calls/chat_channel.hpp"
#include "calls/engine.hpp"
#include "calls/gst_util.hpp"
#include "calls/held_lines.hpp"
#include "calls/ice_servers.hpp"
#include "calls/media_track.hpp"
#include "calls/stun_probe.hpp"
#include "calls/peer_stats.hpp"
#include "calls/sdp_text.hpp"
#include "calls/uuid.hpp"
#include "common/log.hpp"

namespace plinthwick::calls {

namespace {

constexpr auto kGatherPoll = std::chrono::milliseconds(25);
// Reaching this limit is not a failure in itself: the description then goes out with the
// candidates found so far, and only an empty list is an error.
constexpr auto kGatherLimit = std::chrono::seconds(10);
// The probe runs inside the first SDP operation, so whatever time it takes delays that first
// description.
constexpr auto kStunProbeLimit = std::chrono::milliseconds(500);

// Copies share one feed, so the copy announce() returns and the one kept by mid publish to the
// same subscribers.
struct ReceivedTrack {
    std::string id;
    std::shared_ptr<TrackFeed> feed;
};

// Where a received line's decoded media goes. The SFU may hand a line on to
// another stream, announced as a track of its own; the decoder the line
// already has then feeds that track.
class LineFeed {
public:
    explicit LineFeed(std::shared_ptr<TrackFeed> feed) : feed_(std::move(feed)) {}
    void set(std::shared_ptr<TrackFeed> feed) {
        std::lock_guard lock(mutex_);
        feed_ = std::move(feed);
    }
    void publish(GstSample* sample) const {
        // The pointer is copied under the lock and used outside it. A slow subscriber then does
        // not block set(), and the feed stays alive for this sample even if the line is switched
        // meanwhile.
        std::shared_ptr<TrackFeed> feed;
        {
            std::lock_guard lock(mutex_);
            feed = feed_;
        }
        feed->publish(sample);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<TrackFeed> feed_;
};

// One media line this peer sends: a fixed encoder and payloader in front of
// a webrtcbin sink pad, fed from whichever track the line carries now.
struct SenderBranch {
    // Shared with the callback subscribed to the feed, so the input outlives the branch if a
    // sample is still being delivered.
    std::shared_ptr<AppSrcInput> input;
    std::shared_ptr<TrackFeed> feed;
    // Several branches may carry the same id; line_carrying() then picks the first one not
    // stopped.
    std::string track_id;
    bool empty_track = false;  // a stand-in that never yields media
    // Belongs to the feed held now and means nothing to another one, so both are replaced together
    // in carry().
    int subscription = 0;
    GstPad* webrtc_pad = nullptr;                    // owned by webrtcbin
    GstElement* encoder = nullptr;                   // owned by the pipeline
    GstWebRTCRTPTransceiver* transceiver = nullptr;  // owned by webrtcbin
    // Goes from false to true once; a stopped branch stays in the senders list until the peer
    // closes.
    bool stopped = false;

    // Switches the line to another track without a new negotiation: encoder, payloader and pad
    // stay, and only the source of samples changes. Call it under the senders lock, or, as
    // add_line does, before the branch is listed.
    void carry(std::shared_ptr<TrackFeed> next, std::string next_id, bool next_empty) {
        // There is no feed yet on the first call. Later the old one is left before the next is
        // joined, so two tracks do not push into one appsrc at once.
        if (feed) feed->unsubscribe(subscription);
        feed = std::move(next);
        track_id = std::move(next_id);
        empty_track = next_empty;
        // The callback captures the input rather than the branch, so the feed holds no pointer to
        // an object it does not own.
        subscription = feed->subscribe([input = input](GstSample* sample) { input->push(sample); });
    }
    // Only cuts off the samples; the encoder and the pad stay in the pipeline. A feed must have
    // been set, which holds for listed branches because add_line calls carry() first.
    void stop() {
        if (stopped) return;
        stopped = true;
        feed->unsubscribe(subscription);
    }
};
using BranchRef = std::shared_ptr<SenderBranch>;

constexpr auto kOutboundPoll = std::chrono::milliseconds(25);
// Checked after a round of statistics, not before, so at least one round is read however slow the
// peer is.
constexpr auto kOutboundLimit = std::chrono::seconds(10);

// The visitor gets bare pointers and only the array is released here. Keeping such a pointer after
// the call relies on webrtcbin holding its transceivers as long as the peer lives.
void for_each_transceiver(GstElement* webrtc, const std::function<void(GstWebRTCRTPTransceiver*)>& visit) {
    GArray* transceivers = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceivers", &transceivers);
    if (!transceivers) return;
    for (guint i = 0; i < transceivers->len; ++i) visit(g_array_index(transceivers, GstWebRTCRTPTransceiver*, i));
    g_array_unref(transceivers);
}

// These spellings go into the diagnostics report as they are. A line with no negotiated direction
// yet falls to the default and reads "None".
const char* direction_name(GstWebRTCRTPTransceiverDirection direction) {
    switch (direction) {
        case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV:
            return "Some(SendRecv)";
        case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY:
            return "Some(SendOnly)";
        case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY:
            return "Some(RecvOnly)";
        case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE:
            return "Some(Inactive)";
        default:
            return "None";
    }
}

// webrtcbin writes a line's SSRC (which the SFU routes by) only once caps
// have reached its sink pad, i.e. after the first encoded frame.
constexpr auto kSenderCapsLimit = std::chrono::seconds(3);

}  // namespace

// State shared between the peer and its signal handlers. Each connected handler owns a reference,
// so the struct stays valid for a handler still running while the peer goes away. The pipeline
// pointer is not released here but by the NativePeer destructor.
struct NativePeer::Context {
    std::string peer_id;
    // Weak, so an open peer does not keep the engine alive. Users lock it and skip their work, or
    // report a closed peer, when it is gone.
    std::weak_ptr<Engine> engine;
    std::shared_ptr<ipc::Channel> events;
    // Flips once, in close(). Handlers and polling loops read it without a lock; where a decision
    // must not race with closing, as in announce(), it is read again under the mutex concerned.
    std::atomic<bool> closed{false};
    // Starts at a value no connection state has, so the first notification is passed on whatever
    // state it brings.
    std::atomic<int> last_connection_state{-1};
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;  // owned by the pipeline
    // Disconnecting these in close() also frees the context reference each closure holds.
    std::vector<gulong> handlers;

    mutable std::mutex candidates_mutex;
    // Only ever appended to, so a later gathered description carries the earlier candidates as
    // well as the new ones.
    std::vector<Candidate> candidates;

    // Also serialises announcing a received track, from the remote
    // description or from the first packet, whichever comes first.
    std::mutex remote_mutex;
    // The list of what this peer has registered with the engine and must remove again; the mid is
    // empty for a track whose pad named no line.
    std::map<std::string, std::optional<std::string>> remote_tracks;  // track id -> mid
    // Makes announcing repeatable: a second announcement for the same mid gets the track found
    // here.
    std::map<std::string, ReceivedTrack> received_by_mid;
    std::map<std::string, std::shared_ptr<LineFeed>> line_feeds;  // mid -> the feed of its decoder
    std::set<std::string> forgotten_mids;                         // lines stopped and not handed a stream since
    std::set<std::string> announced_ids;                          // every received track id this peer gave out

    std::mutex mids_mutex;
    // Taken from the latest local description; on_ice_candidate uses it to turn a line index into
    // a mid.
    std::vector<std::optional<std::string>> local_mids;   // by m-line index
    // Taken from the latest remote description the library accepted; remote_section_of checks
    // candidates against it.
    std::vector<std::optional<std::string>> remote_mids;  // by m-line index

    // Under the operation lock.
    bool has_remote_description = false;
    std::optional<HeldLines> held_lines;  // an SFU peer's
    // Candidates that came before any remote description, in order of arrival; apply_remote hands
    // them over.
    std::vector<Candidate> queued_remote_candidates;

    ChatChannel chat;

    std::mutex sfu_mutex;
    // Set only for an SFU peer. The sender caps and the rewritten offer both take their header
    // extension ids from here, which keeps the two in agreement.
    std::optional<SfuExtensionIds> sfu_ids;

    // The sender table and the lines behind it. webrtcbin 1.22 cannot stop
    // a transceiver: a stopped line is no longer fed and never used again.
    mutable std::mutex senders_mutex;
    // Stopped branches stay in the list, so their transceivers still count as used when an
    // unclaimed line is sought.
    std::vector<BranchRef> senders;          // in the order the lines were made
    std::map<std::string, BranchRef> slots;  // slot name -> line
    // Compared by address and not thinned out while the peer lives. Diagnostics and the search for
    // a reusable line both look here.
    std::set<GstWebRTCRTPTransceiver*> stopped_lines;
    BranchRef line_carrying(const std::string& track_id) const;
    std::optional<guint> unclaimed_remote_line(const std::string& kind) const;

    std::mutex lease_mutex;
    // Held from open() to close(). When it is null, received audio is still registered as a track
    // but has no playout.
    std::unique_ptr<AudioLease> lease;

    // Every STUN server the page named; the library is given the first, or
    // the first to answer once there are several (under the operation lock).
    std::vector<std::string> stun_servers;
    // Set before probing, so the probe happens once per peer even when no server answers.
    bool stun_chosen = false;

    // Events raised after closing are dropped without a word, so callers need no check of their
    // own.
    void send(const Json& event) {
        if (!closed) events->send(event);
    }
    std::unique_ptr<AudioDevices::PlayoutInput> playout_of(const std::shared_ptr<TrackFeed>& feed);
    ReceivedTrack announce(const std::optional<std::string>& mid, const std::string& kind,
                           const std::optional<std::string>& track_id);
};

namespace {

using ContextRef = std::shared_ptr<NativePeer::Context>;

// The user data is a pointer to a heap-held shared_ptr, not to the context itself, hence the two
// dereferences.
NativePeer::Context& context_of(gpointer data) {
    return **static_cast<ContextRef*>(data);
}

void free_context_ref(gpointer data, GClosure*) {
    delete static_cast<ContextRef*>(data);
}

// Gives the closure its own shared_ptr, freed by free_context_ref when the handler is disconnected
// or the instance goes away. G_CALLBACK casts without checking, so the handler must match the
// signal's C signature exactly, with the data pointer last.
template <typename Handler>
gulong connect(const ContextRef& context, gpointer instance, const char* signal, Handler handler) {
    return g_signal_connect_data(instance, signal, G_CALLBACK(handler), new ContextRef(context), free_context_ref,
                                 GConnectFlags{});
}

const char* connection_state_name(GstWebRTCPeerConnectionState state) {
    switch (state) {
        case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
            return "new";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
            return "connecting";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
            return "connected";
        case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
            return "disconnected";
        case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
            return "failed";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
            return "closed";
    }
    // Reached only for a value outside the enum. The switch has no default, so a compiler can
    // point out an enumerator added later.
    return "new";
}

void on_connection_state(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto& context = context_of(data);
    if (context.closed) return;
    GstWebRTCPeerConnectionState state{};
    g_object_get(webrtc, "connection-state", &state, nullptr);
    // A property notification does not prove that the value changed. With connecting, connecting,
    // connected, the second one stops here and the page gets two events.
    if (context.last_connection_state.exchange(state) == state) return;
    context.send(Json{{"type", "connection"}, {"state", connection_state_name(state)}});
}

void on_ice_candidate(GstElement*, guint mline, gchar* text, gpointer data) {
    auto& context = context_of(data);
    // Null or empty text carries no candidate and is neither stored nor sent.
    if (context.closed || !text || !*text) return;
    std::string mid;
    {
        std::lock_guard lock(context.mids_mutex);
        // An index without a known mid leaves the mid empty; the candidate then names its section
        // by index alone.
        if (mline < context.local_mids.size() && context.local_mids[mline]) mid = *context.local_mids[mline];
    }
    Candidate candidate{text, mid, static_cast<std::int32_t>(mline)};
    {
        std::lock_guard lock(context.candidates_mutex);
        // Kept as well as sent, because the two ways of signalling differ: a gathered description
        // takes its candidates from this list, while a page that did not ask for gathering relies
        // on the events. The two locks are taken one after the other, not nested.
        context.candidates.push_back(candidate);
    }
    context.send(Json{{"type", "ice"}, {"candidate", to_json(candidate)}});
}

void on_data_channel(GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
    auto& context = context_of(data);
    if (context.closed) {
        gst_webrtc_data_channel_close(channel);
        return;
    }
    // The signal only lends the channel, so attach() is handed a reference of its own.
    context.chat.attach(GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel)), context.events);
}

// Carries a LineFeed through the user data of C callbacks. The decodebin closure and the appsink
// each get a separate one, so either may be destroyed first.
struct FeedRef {
    std::shared_ptr<LineFeed> line;
};

GstFlowReturn publish_sample(GstAppSink* sink, gpointer data) {
    // The pull returns null when the sink is stopping or at the end of the stream. The callback
    // still reports OK, so one missing sample does not end the flow.
    if (auto sample = gst_app_sink_pull_sample(sink)) {
        static_cast<FeedRef*>(data)->line->publish(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

void free_feed_ref(gpointer data) {
    delete static_cast<FeedRef*>(data);
}
// The same release with the signature a signal closure expects; appsink takes the plain
// one-argument form.
void free_feed_closure_ref(gpointer data, GClosure*) {
    free_feed_ref(data);
}

// Raw decoded media from decodebin into the received track's feed.
void on_decoded_pad(GstElement* decoder, GstPad* pad, gpointer data) {
    auto& feed = *static_cast<FeedRef*>(data);
    // A pad that has just appeared may have no fixed caps yet; what it could carry is then enough
    // to tell audio from video.
    auto caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    std::string name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    gst_caps_unref(caps);
    const char* description = nullptr;
    // Both branches end in an appsink that ignores the clock and drops its oldest buffers when
    // full, so a slow consumer loses samples instead of building up delay. Video becomes I420;
    // audio becomes 48 kHz mono 16-bit.
    if (name.starts_with("video/"))
        description = "videoconvert ! video/x-raw,format=I420 ! appsink name=sink sync=false max-buffers=2 drop=true";
    else if (name.starts_with("audio/"))
        description =
            "audioconvert ! audioresample ! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1 ! "
            "appsink name=sink sync=false max-buffers=4 drop=true";
    // Any other kind of media stays unlinked.
    if (!description) return;
    g_autoptr(GError) error = nullptr;
    // TRUE adds ghost pads for unlinked ends. The bin's own "sink" pad linked below is such a
    // ghost and is distinct from the appsink element also named "sink".
    auto branch = gst_parse_bin_from_description(description, TRUE, &error);
    if (!branch) return;
    ElementPtr sink(gst_bin_get_by_name(GST_BIN(branch), "sink"));
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = publish_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, new FeedRef{feed.line}, free_feed_ref);
    auto pipeline = GST_ELEMENT(gst_element_get_parent(decoder));
    // The bin takes over the new branch, so it is not released here.
    gst_bin_add(GST_BIN(pipeline), branch);
    gst_object_unref(pipeline);
    auto sink_pad = gst_element_get_static_pad(branch, "sink");
    gst_pad_link(pad, sink_pad);
    gst_object_unref(sink_pad);
    // An element added to a running pipeline does not change state by itself; left in the null
    // state, the branch would refuse data.
    gst_element_sync_state_with_parent(branch);
}

std::optional<std::string> mid_of_pad(GstPad* pad) {
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    // No transceiver or no mid yet means the line cannot be named; the caller then makes a track
    // that is not tied to any mid.
    if (!transceiver) return std::nullopt;
    g_autofree gchar* mid = nullptr;
    g_object_get(transceiver, "mid", &mid, nullptr);
    gst_object_unref(transceiver);
    if (!mid) return std::nullopt;
    return std::string(mid);
}

// Whatever is not plainly marked as video counts as audio, including a pad whose caps are not set
// yet.
std::string media_of_pad(GstPad* pad) {
    auto caps = gst_pad_get_current_caps(pad);
    if (!caps) return "audio";
    auto media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
    std::string kind = media && std::string_view(media) == "video" ? "video" : "audio";
    gst_caps_unref(caps);
    return kind;
}

// A received picture that lost packets is not shown broken: the depayloader
// drops frames until the next key frame and asks the sender for one at once
// (a picture loss indication; webrtcbin offers "nack pli" on video lines), so
// a lost packet of a large key frame, such as a shared screen's first, does
// not hold the old picture until the encoder's next scheduled key frame.
void on_decoder_element(GstBin*, GstBin*, GstElement* element, gpointer) {
    auto factory = gst_element_get_factory(element);
    if (!factory || std::string_view(gst_plugin_feature_get_name(factory)) != "rtpvp8depay") return;
    // Each property is looked up first because a depayloader version may lack it, and GObject
    // warns when an unknown one is set.
    for (auto property : {"request-keyframe", "wait-for-keyframe"})
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), property))
            g_object_set(element, property, TRUE, nullptr);
}

// webrtcbin makes a source pad only once the first packet of a line has
// left its jitter buffer; the track was usually announced long before.
void on_pad_added(GstElement*, GstPad* pad, gpointer data) {
    auto& context = context_of(data);
    // webrtcbin also raises this signal for the sink pads that add_line requests; those carry
    // outgoing media and are skipped.
    if (context.closed || GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    auto mid = mid_of_pad(pad);
    auto kind = media_of_pad(pad);
    bool forgotten = false;
    if (mid) {
        std::lock_guard lock(context.remote_mutex);
        forgotten = context.forgotten_mids.contains(*mid);
    }
    // The last packets of a stopped line feed nobody until the line is handed on.
    auto line = std::make_shared<LineFeed>(forgotten ? std::make_shared<TrackFeed>(kind)
                                                     : context.announce(mid, kind, std::nullopt).feed);
    // Lets a later announce() find this line and point its running decoder at another track.
    if (mid) {
        std::lock_guard lock(context.remote_mutex);
        context.line_feeds[*mid] = line;
    }
    // The queue moves decoding to a thread of its own, so a slow decoder does not hold up the
    // thread webrtcbin delivers packets on.
    auto queue = gst_element_factory_make("queue", nullptr);
    auto decoder = gst_element_factory_make("decodebin", nullptr);
    if (!queue || !decoder) return;
    // Connected before the decoder is started, so no decoded pad can appear unnoticed.
    g_signal_connect_data(decoder, "pad-added", G_CALLBACK(on_decoded_pad), new FeedRef{line}, free_feed_closure_ref,
                          GConnectFlags{});
    g_signal_connect(decoder, "deep-element-added", G_CALLBACK(on_decoder_element), nullptr);
    gst_bin_add_many(GST_BIN(context.pipeline), queue, decoder, nullptr);
    gst_element_link(queue, decoder);
    auto queue_pad = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, queue_pad);
    gst_object_unref(queue_pad);
    // The decoder is started before the queue that feeds it, so the first buffers do not meet an
    // element that is not ready.
    gst_element_sync_state_with_parent(decoder);
    gst_element_sync_state_with_parent(queue);
}

// Called on whichever thread posts the message. Dropping every message keeps the bus from filling
// up, since nothing here reads it later. An error is logged and does not close the peer.
GstBusSyncReply on_peer_bus(GstBus*, GstMessage* message, gpointer) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        g_autoptr(GError) error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        log::warn("calls",
                  std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " + (error ? error->message : "error"));
    }
    return GST_BUS_DROP;
}

// Called by open() before the pipeline plays. An error here makes open() fail.
std::expected<void, std::string> configure_ice(NativePeer::Context& context, const PeerSettings& settings) {
    GstElement* webrtc = context.webrtc;
    auto uris = ice_server_uris(settings.ice_servers);
    if (!uris) return std::unexpected(uris.error());
    // The library's property takes one server. The first is set now, and choose_stun_server may
    // replace it later.
    if (!uris->stun.empty()) g_object_set(webrtc, "stun-server", uris->stun.front().c_str(), nullptr);
    context.stun_servers = uris->stun;
    for (const auto& turn : uris->turn) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", turn.c_str(), &added);
        // One refused TURN server fails the whole opening, unlike a refused local address further
        // down.
        if (!added) return std::unexpected("an RtcError occurred: InvalidParameter - invalid TURN server");
    }
    g_autoptr(GObject) ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    // Without access to the ICE object the address and port mapping settings are left at their
    // defaults and opening goes on.
    if (!ice) return {};
    // With no address given the library discovers the interfaces itself; naming some restricts
    // gathering to those.
    for (const auto& address : settings.local_addresses) {
        gboolean added = FALSE;
        g_signal_emit_by_name(ice, "add-local-ip-address", address.c_str(), &added);
    }
    // libnice would otherwise ask the router for port mappings.
    g_autoptr(GObject) agent = nullptr;
    // The property is looked up first because an ICE implementation other than libnice need not
    // have it.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) g_object_get(ice, "agent", &agent, nullptr);
    if (agent) g_object_set(agent, "upnp", FALSE, nullptr);
    return {};
}

// Buffers are stamped as they arrive, and at most four wait. When the encoder falls behind, the
// oldest is dropped, which keeps the call live at the price of skipped frames.
constexpr const char* kSourceHead =
    "appsrc name=source is-live=true format=time do-timestamp=true max-buffers=4 leaky-type=downstream ! ";

// add_line finds the elements named source, encoder and rtp by name, and the payload numbers must
// equal those in sender_caps. The rates are in bits per second and are starting values that
// run_cap_bitrate can change. A key frame comes at least every 120 frames, which is four seconds
// at 30 frames a second.
std::string sender_description(const std::string& kind) {
    if (kind == "video")
        return std::string(kSourceHead) +
               "videoconvert ! queue max-size-buffers=2 leaky=downstream ! "
               "vp8enc name=encoder deadline=1 cpu-used=8 end-usage=cbr target-bitrate=1200000 "
               "keyframe-max-dist=120 ! rtpvp8pay pt=96 mtu=1200 ! capsfilter name=rtp";
    return std::string(kSourceHead) +
           "audioconvert ! audioresample ! queue max-size-buffers=4 leaky=downstream ! "
           "opusenc name=encoder bitrate=48000 ! rtpopuspay pt=111 mtu=1200 ! capsfilter name=rtp";
}

// The caller owns the returned caps and must release them.
GstCaps* sender_caps(const std::string& kind, std::uint8_t twcc_id, std::uint8_t mid_id) {
    auto caps = gst_caps_from_string(
        kind == "video" ? "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000"
                        : "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000");
    // The id becomes part of the field name: id 3 gives "extmap-3", with the extension's URI as
    // the value.
    auto twcc_field = "extmap-" + std::to_string(twcc_id);
    auto mid_field = "extmap-" + std::to_string(mid_id);
    // The line's source is fixed here, not by the payloader once media flows:
    // a line negotiated while it carries the empty track must still name it
    // in the description, or the far side drops what it later sends.
    gst_caps_set_simple(caps, twcc_field.c_str(), G_TYPE_STRING, std::string(kTransportWideCcUri).c_str(),
                        mid_field.c_str(), G_TYPE_STRING, std::string(kMidUri).c_str(), "ssrc", G_TYPE_UINT,
                        g_random_int(), nullptr);
    return caps;
}

std::expected<GstWebRTCSessionDescription*, std::string> description_from_text(GstWebRTCSDPType type,
                                                                               const std::string& text) {
    if (auto checked = check_sdp_syntax(text); !checked) return std::unexpected(checked.error());
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.data()), static_cast<guint>(text.size()),
                                     message) != GST_SDP_OK) {
        gst_sdp_message_free(message);
        // Quotes only the first line of the text, or all of it when there is no line break.
        return std::unexpected("Failed to parse sdp: " + text.substr(0, text.find('\n')) + " - Invalid SDP.");
    }
    // The description takes over the parsed message, so only the description has to be freed, and
    // that is the caller's duty.
    return gst_webrtc_session_description_new(type, message);
}

}  // namespace

// Received audio is heard while the peer holds its playout lease.
std::unique_ptr<AudioDevices::PlayoutInput> NativePeer::Context::playout_of(const std::shared_ptr<TrackFeed>& feed) {
    // Keeps close() from dropping the lease while its devices are in use. announce() calls this
    // with the remote lock held, so code holding the lease lock must not go on to take the remote
    // one.
    std::lock_guard lock(lease_mutex);
    // A null result means the track exists but is not heard; announce() passes that on to the
    // page.
    if (!lease) return nullptr;
    auto input = lease->devices()->play(lease->devices(), feed);
    if (!input) {
        log::warn("calls", "received audio is not played: " + input.error());
        return nullptr;
    }
    return std::move(*input);
}

ReceivedTrack NativePeer::Context::announce(const std::optional<std::string>& mid, const std::string& kind,
                                            const std::optional<std::string>& track_id) {
    Json info;
    ReceivedTrack received;
    bool audible = false;
    {
        // Registered under the table lock and after a fresh look at the
        // closed flag: closing empties this table under the same lock, so a
        // track is either swept by it or never registered.
        std::lock_guard lock(remote_mutex);
        // A line is announced by whichever comes first. If the description announced mid "0", the
        // pad that appears later for "0" gets the same track back, and no second event is sent.
        if (mid)
            if (auto found = received_by_mid.find(*mid); found != received_by_mid.end()) return found->second;
        // The id is the peer's id, a colon and the track's id, so "p" and "cam" give "p:cam". A
        // random id stands in when none was named.
        received = ReceivedTrack{peer_id + ":" + track_id.value_or(random_uuid()), std::make_shared<TrackFeed>(kind)};
        // The SFU names the streams of a reused line alike; each stream keeps an id of its own.
        if (!announced_ids.insert(received.id).second) {
            received.id = peer_id + ":" + random_uuid();
            announced_ids.insert(received.id);
        }
        auto engine_ref = engine.lock();
        // The track returned here is not registered. Its feed still works, so the caller may go on
        // publishing to it, but the engine does not know it.
        if (!engine_ref || closed) return received;
        auto record = std::make_unique<MediaTrack>();
        record->feed = received.feed;
        if (kind == "audio") record->playout = playout_of(received.feed);
        audible = record->playout != nullptr;
        info = engine_ref->register_track(received.id, std::move(record));
        remote_tracks[received.id] = mid;
        if (mid) {
            // From here the line counts as in use again, which is why it also leaves the forgotten
            // set.
            received_by_mid[*mid] = received;
            forgotten_mids.erase(*mid);
            // A reused line already has a running decoder, and webrtcbin adds no new pad for it.
            // Without this switch the decoder would go on feeding the old track.
            if (auto line = line_feeds.find(*mid); line != line_feeds.end()) line->second->set(received.feed);
        }
    }
    Json event{{"type", "track"}, {"track", info}, {"mid", mid ? Json(*mid) : Json(nullptr)}};
    // Received audio nobody can hear is the user's to know, not only the log's.
    if (kind == "audio") event["audioOutput"] = audible;
    // Sent after the table lock is released, so the receiver of the event cannot block other
    // announcements.
    send(event);
    return received;
}

std::expected<std::shared_ptr<NativePeer>, std::string> NativePeer::open(const std::shared_ptr<Engine>& engine,
                                                                         const PeerSettings& settings,
                                                                         std::shared_ptr<ipc::Channel> events,
                                                                         std::unique_ptr<AudioLease> lease) {
    // Builds the pipeline, sets up ICE, connects the signals and only then starts. The order
    // matters because ICE settings must be in place, and handlers listening, before webrtcbin
    // runs.
    auto context = std::make_shared<Context>();
    context->peer_id = settings.id;
    context->engine = engine;
    context->events = std::move(events);
    context->lease = std::move(lease);
    // These two being set is what marks an SFU peer everywhere else; no separate flag is kept.
    if (settings.sfu) {
        context->sfu_ids.emplace();
        context->held_lines.emplace();
    }
    auto webrtc = make_element("webrtcbin");
    if (!webrtc) return std::unexpected("an RtcError occurred: Internal - " + webrtc.error());
    context->pipeline = gst_pipeline_new(nullptr);
    context->webrtc = *webrtc;
    // The pipeline now owns webrtcbin, so the bare pointer in the context is valid as long as the
    // pipeline is.
    gst_bin_add(GST_BIN(context->pipeline), context->webrtc);
    auto bus = gst_element_get_bus(context->pipeline);
    gst_bus_set_sync_handler(bus, on_peer_bus, nullptr, nullptr);
    gst_object_unref(bus);
    // From this line on the peer owns the pipeline, so each early return below tears it down
    // through the destructor.
    std::shared_ptr<NativePeer> peer(new NativePeer(context));
    // All media lines share a single transport, so one set of candidates serves the whole call.
    g_object_set(context->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    if (auto configured = configure_ice(*context, settings); !configured) return std::unexpected(configured.error());
    context->handlers = {
        connect(context, context->webrtc, "notify::connection-state", on_connection_state),
        connect(context, context->webrtc, "on-ice-candidate", on_ice_candidate),
        connect(context, context->webrtc, "on-data-channel", on_data_channel),
        connect(context, context->webrtc, "pad-added", on_pad_added),
    };
    if (gst_element_set_state(context->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return std::unexpected("an RtcError occurred: Internal - the peer connection could not start");
    return peer;
}

NativePeer::NativePeer(std::shared_ptr<Context> context) : context_(std::move(context)) {}

// Queued operations each hold the peer, so this runs only once none of them is left. close() comes
// first because it still uses the pipeline released afterwards.
NativePeer::~NativePeer() {
    close();
    gst_object_unref(context_->pipeline);
}

bool NativePeer::closed() const {
    return context_->closed;
}

void NativePeer::close() {
    auto& context = *context_;
    // The first caller does the work. A second one returns at once, possibly before the first has
    // finished.
    if (context.closed.exchange(true)) return;
    // Disconnected before anything is torn down, so the teardown itself raises no events.
    for (auto handler : context.handlers) g_signal_handler_disconnect(context.webrtc, handler);
    context.handlers.clear();
    context.chat.close();
    {
        std::lock_guard lock(context.senders_mutex);
        // Feeds are cut before the pipeline stops, so no track goes on pushing into an appsrc that
        // is shutting down.
        for (auto& sender : context.senders) sender->stop();
        context.senders.clear();
        context.slots.clear();
    }
    // Stopping waits for the streaming threads, and one of them may be in on_pad_added wanting the
    // remote lock. No context lock may therefore be held across this call.
    gst_element_set_state(context.pipeline, GST_STATE_NULL);
    std::map<std::string, std::optional<std::string>> received;
    {
        std::lock_guard lock(context.remote_mutex);
        // The table is moved out under the lock and the engine is called without it. announce()
        // looks at the closed flag under the same lock, so nothing is registered after this swap.
        received.swap(context.remote_tracks);
        context.received_by_mid.clear();
        context.line_feeds.clear();
    }
    if (auto engine = context.engine.lock())
        for (const auto& [id, mid] : received) engine->remove_track(id);
    std::lock_guard lock(context.lease_mutex);
    // Dropped last, after the tracks that were given playout inputs from its devices have been
    // removed from the engine.
    context.lease.reset();
}

void NativePeer::queue_operation(std::function<void()> operation) {
    operations_.post(std::move(operation));
}

void NativePeer::sdp(std::string operation, Json sdp_argument, bool gather, Done<Json> done) {
    // The captured shared_ptr keeps the peer alive until the operation has run, even if its owner
    // has let go. On a closed peer the callback still gets an answer, an error.
    queue_operation([self = shared_from_this(), operation = std::move(operation),
                     sdp_argument = std::move(sdp_argument), gather,
                     done = std::move(done)] { done(self->run_sdp(operation, sdp_argument, gather)); });
}

void NativePeer::add_remote_candidate(Candidate candidate, Done<void> done) {
    queue_operation([self = shared_from_this(), candidate = std::move(candidate), done = std::move(done)] {
        done(self->run_add_remote_candidate(candidate));
    });
}

void NativePeer::declare_slots(std::vector<Slot> slots, bool send_only, Done<void> done) {
    queue_operation([self = shared_from_this(), slots = std::move(slots), send_only, done = std::move(done)] {
        // Closing is checked here because run_declare_slots does not look at the flag itself.
        done(self->closed() ? std::unexpected("native-peer-closed") : self->run_declare_slots(slots, send_only));
    });
}

void NativePeer::replace_track(std::string slot, std::optional<std::string> track_id, Done<void> done) {
    queue_operation([self = shared_from_this(), slot = std::move(slot), track_id = std::move(track_id),
                     done = std::move(done)] { done(self->run_replace_track(slot, track_id)); });
}

void NativePeer::cap_bitrate(std::string slot, std::uint64_t max_bitrate, std::string degradation, Done<void> done) {
    queue_operation([self = shared_from_this(), slot = std::move(slot), max_bitrate,
                     degradation = std::move(degradation),
                     done = std::move(done)] { done(self->run_cap_bitrate(slot, max_bitrate, degradation)); });
}

void NativePeer::stop_slots(std::vector<std::string> slots, std::vector<std::string> mids, Done<Json> done) {
    queue_operation([self = shared_from_this(), slots = std::move(slots), mids = std::move(mids),
                     done = std::move(done)] { done(self->run_stop_slots(slots, mids)); });
}

void NativePeer::wait_outbound(std::vector<std::string> slots, Done<void> done) {
    queue_operation([self = shared_from_this(), slots = std::move(slots), done = std::move(done)] {
        done(self->run_wait_outbound(slots));
    });
}

// A remote description answers with JSON null; an offer or answer returns the local description.
// The argument is read only for a remote one.
std::expected<Json, std::string> NativePeer::run_sdp(const std::string& operation, const Json& sdp_argument,
                                                     bool gather) {
    if (context_->closed) return std::unexpected("native-peer-closed");
    // Called for every operation but acts at most once, ahead of the first description.
    choose_stun_server();
    if (operation == "remote") {
        if (sdp_argument.is_null()) return std::unexpected("missing-sdp");
        if (auto applied = apply_remote(sdp_argument); !applied) return std::unexpected(applied.error());
        return Json(nullptr);
    }
    if (operation != "offer" && operation != "answer") return std::unexpected("invalid-sdp-operation");
    auto local = create_local(operation == "offer");
    if (!local) return std::unexpected(local.error());
    // Without gathering, the caller gets the description at once and learns the candidates from
    // the "ice" events.
    if (!gather) return to_json(*local);
    if (auto gathered = gather_candidates(); !gathered) return std::unexpected(gathered.error());
    return to_json(with_candidates(*local, local_candidates()));
}

// Hands the description to the library, then updates the state that depends on it: mids, waiting
// candidates and received tracks. A description the library refuses leaves that state as it was.
std::expected<void, std::string> NativePeer::apply_remote(const Json& sdp_argument) {
    auto remote = sdp_from_json(sdp_argument);
    if (!remote) return std::unexpected(remote.error());
    GstWebRTCSDPType type;
    if (remote->type == "offer")
        type = GST_WEBRTC_SDP_TYPE_OFFER;
    else if (remote->type == "answer")
        type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else
        return std::unexpected("invalid-sdp-type");
    // For an SFU's offer the library is given a text changed by the held lines. The mids and the
    // announced tracks further down are still read from the text as received.
    auto& held = context_->held_lines;
    auto description =
        description_from_text(type, type == GST_WEBRTC_SDP_TYPE_OFFER && held ? held->offer(remote->sdp) : remote->sdp);
    if (!description) return std::unexpected(description.error());
    PromiseWait wait;
    g_signal_emit_by_name(context_->webrtc, "set-remote-description", *description, wait.promise());
    // The library works on its own copy, so ours can go before the reply has come.
    gst_webrtc_session_description_free(*description);
    auto reply = wait.wait(context_->closed);
    if (!reply) return std::unexpected(reply.error());
    if (auto error = reply_error(reply->get(), "set-remote-description")) return std::unexpected(*error);
    {
        std::lock_guard lock(context_->mids_mutex);
        // Must be stored before the waiting candidates are handed over, because add_to_library
        // looks up their section here.
        context_->remote_mids = mids_by_index(remote->sdp);
    }
    context_->has_remote_description = true;
    auto queued = std::move(context_->queued_remote_candidates);
    // A moved-from vector is valid but not promised to be empty, so it is cleared before it can be
    // filled again.
    context_->queued_remote_candidates.clear();
    // These candidates were already answered as accepted, so one that fits no section is only
    // logged and does not spoil the description.
    for (const auto& candidate : queued)
        if (auto added = add_to_library(candidate); !added)
            log::warn("calls", "remote candidate left out: " + added.error());
    // Tracks are announced before any packet arrives, so the page can prepare for them. Lines that
    // already have a track are passed over inside announce().
    for (const auto& section : media_sections(remote->sdp))
        if (section.far_side_sends) context_->announce(section.mid, section.kind, section.track_id);
    return {};
}

// Creates the description, rewrites it if it is an SFU offer, applies it locally and returns the
// text for the page. The description is owned here until it has been applied, so each exit before
// that frees it.
std::expected<Sdp, std::string> NativePeer::create_local(bool offer) {
    auto& context = *context_;
    // Done first, because the description can only name what the sender pads already know.
    wait_for_sender_caps();
    PromiseWait created;
    g_signal_emit_by_name(context.webrtc, offer ? "create-offer" : "create-answer", nullptr, created.promise());
    auto reply = created.wait(context.closed);
    if (!reply) return std::unexpected(reply.error());
    const char* what = offer ? "create-offer" : "create-answer";
    if (auto error = reply_error(reply->get(), what)) return std::unexpected(*error);
    GstWebRTCSessionDescription* description = nullptr;
    if (*reply)
        gst_structure_get(reply->get(), offer ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                          nullptr);
    if (!description) return std::unexpected(std::string("an RtcError occurred: Internal - ") + what + " failed");
    g_autofree gchar* text_ptr = gst_sdp_message_as_text(description->sdp);
    std::string text = text_ptr;
    // The library must apply the same ids it offers, so the rewritten text is parsed into a new
    // description that replaces the created one.
    if (offer && context.sfu_ids) {
        std::expected<std::string, std::string> rewritten;
        {
            std::lock_guard lock(context.sfu_mutex);
            rewritten = context.sfu_ids->offer(text);
        }
        if (!rewritten) {
            gst_webrtc_session_description_free(description);
            return std::unexpected(rewritten.error());
        }
        auto replaced = description_from_text(GST_WEBRTC_SDP_TYPE_OFFER, *rewritten);
        gst_webrtc_session_description_free(description);
        if (!replaced) return std::unexpected(replaced.error());
        description = *replaced;
        text = *rewritten;
    }
    // For an SFU peer's answer the held lines alter only what the page receives; the library
    // applies its own text. The result is copied out now because the description is freed before
    // the reply is awaited.
    Sdp result{gst_webrtc_sdp_type_to_string(description->type),
               !offer && context.held_lines ? context.held_lines->answer(text) : text};
    {
        // Candidates gathered once the description is applied name their
        // media section by index; the page wants its mid.
        std::lock_guard lock(context.mids_mutex);
        context.local_mids = mids_by_index(text);
    }
    PromiseWait applied;
    g_signal_emit_by_name(context.webrtc, "set-local-description", description, applied.promise());
    gst_webrtc_session_description_free(description);
    auto applied_reply = applied.wait(context.closed);
    if (!applied_reply) return std::unexpected(applied_reply.error());
    if (auto error = reply_error(applied_reply->get(), "set-local-description")) return std::unexpected(*error);
    return result;
}

// Before the first description makes the library's streams, which take the
// STUN server as it is then: with several
// STUN servers, the first to answer serves (the first named when none does).
void NativePeer::choose_stun_server() {
    auto& context = *context_;
    // With no server or just one there is nothing to choose, and configure_ice has already set it.
    if (context.stun_chosen || context.stun_servers.size() < 2) return;
    context.stun_chosen = true;
    auto answered = first_answering_stun(context.stun_servers, kStunProbeLimit);
    // Index 0 is the server already set. If the third of three answers first, the index is 2 and
    // that one replaces it.
    if (answered && *answered != 0)
        g_object_set(context.webrtc, "stun-server", context.stun_servers[*answered].c_str(), nullptr);
}

void NativePeer::wait_for_sender_caps() {
    auto deadline = std::chrono::steady_clock::now() + kSenderCapsLimit;
    auto all_have_caps = [&] {
        std::lock_guard lock(context_->senders_mutex);
        // Stopped lines and empty tracks yield no frames, so waiting for their caps would use up
        // the full limit each time.
        for (const auto& sender : context_->senders)
            if (!sender->stopped && !sender->empty_track && !gst_pad_has_current_caps(sender->webrtc_pad)) return false;
        return true;
    };
    // Running out of time is not an error; the description is then made with the caps there are.
    // At one look every 5 ms, a silent camera costs up to about 600 looks, or three seconds.
    while (!all_have_caps() && !context_->closed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Polls the library's state instead of waiting for a signal, so it can also notice closing and the
// time limit.
std::expected<void, std::string> NativePeer::gather_candidates() {
    auto started = std::chrono::steady_clock::now();
    while (true) {
        GstWebRTCICEGatheringState state{};
        g_object_get(context_->webrtc, "ice-gathering-state", &state, nullptr);
        if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) break;
        if (context_->closed) return std::unexpected("native-peer-closed");
        if (std::chrono::steady_clock::now() - started >= kGatherLimit) break;
        std::this_thread::sleep_for(kGatherPoll);
    }
    std::lock_guard lock(context_->candidates_mutex);
    // Reached after a full gathering and after the time limit alike; a description with no
    // candidate could not connect.
    if (context_->candidates.empty()) return std::unexpected("Nessun candidato di rete disponibile per la chiamata");
    return {};
}

std::vector<Candidate> NativePeer::local_candidates() const {
    std::lock_guard lock(context_->candidates_mutex);
    // Returns a copy, since the library may still be adding candidates from its own thread.
    return context_->candidates;
}

std::expected<void, std::string> NativePeer::run_add_remote_candidate(const Candidate& candidate) {
    // Checked before queueing, so malformed text is reported at once even when no remote
    // description is there yet.
    if (auto checked = check_candidate_syntax(candidate.candidate); !checked) return std::unexpected(checked.error());
    // Held back until the remote description says which line is which.
    if (!context_->has_remote_description) {
        // Answers with success although the section is not yet known; a mismatch found later
        // reaches only the log.
        context_->queued_remote_candidates.push_back(candidate);
        return {};
    }
    return add_to_library(candidate);
}

// The media section a remote candidate belongs to: the one its mid names, or
// else the one at its index; none when the remote description has no such
// section, which the library would drop without a word.
std::optional<guint> NativePeer::remote_section_of(const Candidate& candidate) const {
    std::lock_guard lock(context_->mids_mutex);
    const auto& mids = context_->remote_mids;
    // A mid that is given decides alone, with no fallback to the index. With sections "0" and "1",
    // a candidate for mid "2" at index 0 gets none.
    if (candidate.sdp_mid && !candidate.sdp_mid->empty()) {
        for (std::size_t i = 0; i < mids.size(); ++i)
            if (mids[i] == *candidate.sdp_mid) return static_cast<guint>(i);
        return std::nullopt;
    }
    // A candidate with neither mid nor index is taken to belong to the first section.
    auto index = candidate.sdp_mline_index.value_or(0);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || static_cast<std::size_t>(index) >= mids.size()) return std::nullopt;
    return static_cast<guint>(index);
}

std::expected<void, std::string> NativePeer::add_to_library(const Candidate& candidate) {
    auto index = remote_section_of(candidate);
    if (!index)
        return std::unexpected(
            "an RtcError occurred: InvalidParameter - the candidate names no media section of the remote "
            "description");
    std::string_view text = candidate.candidate;
    // Accepts a whole SDP attribute line too: "a=candidate:..." is passed on as "candidate:...".
    if (text.starts_with("a=")) text.remove_prefix(2);
    g_signal_emit_by_name(context_->webrtc, "add-ice-candidate", *index, std::string(text).c_str());
    return {};
}

// Runs directly and not through the operation queue. The channel appears in descriptions made
// afterwards, so open it before the first offer to avoid a second negotiation.
std::expected<void, std::string> NativePeer::open_chat() {
    auto options = gst_structure_new("application/x-data-channel", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(context_->webrtc, "create-data-channel", ChatChannel::kLabel, options, &channel);
    gst_structure_free(options);
    if (!channel) return std::unexpected("an RtcError occurred: InvalidState - the data channel could not be created");
    // The created channel comes with a reference that is passed straight on, so none is added here
    // as on_data_channel does.
    context_->chat.attach(channel, context_->events);
    return {};
}

std::expected<void, std::string> NativePeer::send_chat(const std::string& operation,
                                                       const std::optional<std::string>& text) {
    return context_->chat.send(operation, text);
}

std::expected<NativePeer::ChosenTrack, std::string> NativePeer::choose_track(const std::optional<std::string>& track_id,
                                                                             const std::string& kind) const {
    auto engine = context_->engine.lock();
    if (!engine) return std::unexpected("native-peer-closed");
    // With an id given, the kind argument is ignored and the track's own feed tells it. That is
    // why run_replace_track can pass an empty kind.
    if (track_id) {
        auto feed = engine->track(*track_id);
        if (!feed) return std::unexpected(feed.error());
        return ChosenTrack{*feed, *track_id, false};
    }
    if (kind != "audio" && kind != "video") return std::unexpected("invalid-media-kind");
    if (auto started = engine->runtime(); !started) return std::unexpected(started.error());
    // The empty track: disabled and never fed, it keeps a line negotiated
    // without sending anyone's media.
    auto feed = std::make_shared<TrackFeed>(kind);
    feed->set_enabled(false);
    // Each empty track gets a random id, so line_carrying() cannot mistake one empty line for
    // another.
    return ChosenTrack{std::move(feed), random_uuid(), true};
}

// Under the senders lock. A transceiver a remote offer made for `kind` that no line of ours sends on
// yet: add-track takes such a line over rather than adding one.
std::optional<guint> NativePeer::Context::unclaimed_remote_line(const std::string& kind) const {
    auto wanted = kind == "video" ? GST_WEBRTC_KIND_VIDEO : GST_WEBRTC_KIND_AUDIO;
    std::optional<guint> found;
    for_each_transceiver(webrtc, [&](GstWebRTCRTPTransceiver* transceiver) {
        // The first match in the library's order wins; the walk cannot be cut short, so the
        // remaining visits do nothing.
        if (found || stopped_lines.contains(transceiver)) return;
        for (const auto& sender : senders)
            if (sender->transceiver == transceiver) return;
        GstWebRTCKind line_kind{};
        // Starts at a value that means no section: a transceiver not yet in any description cannot
        // be addressed by index and is passed over.
        guint mline = G_MAXUINT;
        g_object_get(transceiver, "kind", &line_kind, "mlineindex", &mline, nullptr);
        if (line_kind == wanted && mline != G_MAXUINT) found = mline;
    });
    return found;
}

// Builds one sending line: the encoder bin, its caps, a webrtcbin pad and the branch that feeds
// it. It takes the senders lock itself, so it must be called without it.
std::expected<void, std::string> NativePeer::add_line(const std::string& slot, ChosenTrack track, bool send_only) {
    auto& context = *context_;
    const auto& kind = track.feed->kind();
    std::uint8_t twcc_id = 0, mid_id = 0;
    {
        // An SFU peer keeps its ids for life; any other peer uses the same fixed ones.
        std::lock_guard lock(context.sfu_mutex);
        // A fresh table hands out ids in the same order each time, so peers without an SFU get
        // equal ids on every line.
        SfuExtensionIds fixed;
        auto& ids = context.sfu_ids ? *context.sfu_ids : fixed;
        twcc_id = *ids.id_for(std::string(kTransportWideCcUri));
        mid_id = *ids.id_for(std::string(kMidUri));
    }
    g_autoptr(GError) error = nullptr;
    auto bin = gst_parse_bin_from_description(sender_description(kind).c_str(), TRUE, &error);
    if (!bin) {
        std::string text = error ? error->message : "the sender could not be built";
        return std::unexpected("an RtcError occurred: Internal - " + text);
    }
    ElementPtr filter(gst_bin_get_by_name(GST_BIN(bin), "rtp"));
    auto caps = sender_caps(kind, twcc_id, mid_id);
    // Set before the pads are linked, so webrtcbin sees the full caps, source id included, from
    // the start.
    g_object_set(filter.get(), "caps", caps, nullptr);
    gst_caps_unref(caps);
    std::optional<guint> remote_line;
    // A send-only line does not take over a line the far side offered; it gets a section of its
    // own.
    if (!send_only) {
        std::lock_guard lock(context.senders_mutex);
        remote_line = context.unclaimed_remote_line(kind);
    }
    auto pad_name = remote_line ? "sink_" + std::to_string(*remote_line) : std::string("sink_%u");
    gst_bin_add(GST_BIN(context.pipeline), bin);
    auto sink_pad = gst_element_request_pad_simple(context.webrtc, pad_name.c_str());
    if (!sink_pad) {
        // The bin was added only for this line; removing it from the pipeline also releases it.
        gst_bin_remove(GST_BIN(context.pipeline), bin);
        return std::unexpected("an RtcError occurred: InvalidState - no media line could be added");
    }
    auto bin_pad = gst_element_get_static_pad(bin, "src");
    auto linked = gst_pad_link(bin_pad, sink_pad);
    gst_object_unref(bin_pad);
    auto branch = std::make_shared<SenderBranch>();
    // Looked up through the pad because the library creates or picks the transceiver while the pad
    // is requested.
    g_object_get(sink_pad, "transceiver", &branch->transceiver, nullptr);
    if (branch->transceiver) {
        g_object_set(
            branch->transceiver, "direction",
            send_only ? GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY : GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
            nullptr);
        // webrtcbin keeps the transceiver as long as the peer.
        gst_object_unref(branch->transceiver);
    }
    // Every track the peer sends belongs to one stream named after the peer.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink_pad), "msid"))
        g_object_set(sink_pad, "msid", context.peer_id.c_str(), nullptr);
    // webrtcbin keeps its own reference to the pad, so the pointer stored in the branch stays
    // usable after this one is dropped.
    gst_object_unref(sink_pad);
    if (linked != GST_PAD_LINK_OK)
        return std::unexpected("an RtcError occurred: Internal - the sender could not be linked");
    branch->webrtc_pad = sink_pad;
    branch->encoder = gst_bin_get_by_name(GST_BIN(bin), "encoder");
    if (branch->encoder) gst_object_unref(branch->encoder);  // the bin keeps it
    // Started before the feed is joined below, so the first sample finds a running appsrc.
    gst_element_sync_state_with_parent(bin);
    ElementPtr source(gst_bin_get_by_name(GST_BIN(bin), "source"));
    branch->input = std::make_shared<AppSrcInput>(source.get());
    branch->carry(std::move(track.feed), std::move(track.id), track.empty);
    // Listed only when complete, so code that walks the senders under this lock finds a pad and a
    // feed in every branch.
    std::lock_guard lock(context.senders_mutex);
    context.senders.push_back(branch);
    context.slots[slot] = std::move(branch);
    return {};
}

std::expected<void, std::string> NativePeer::run_declare_slots(const std::vector<Slot>& slots, bool send_only) {
    for (const auto& slot : slots) {
        {
            std::lock_guard lock(context_->senders_mutex);
            // A slot declared earlier keeps its line and its present track, so a repeated
            // declaration changes nothing. The lock is dropped before add_line, which takes it
            // again.
            if (context_->slots.contains(slot.slot)) continue;
        }
        auto track = choose_track(slot.track_id, slot.kind);
        if (!track) return std::unexpected(track.error());
        // Stops at the first failure; slots handled before it stay declared.
        if (auto added = add_line(slot.slot, std::move(*track), send_only); !added) return added;
    }
    return {};
}

std::expected<void, std::string> NativePeer::run_replace_track(const std::string& slot,
                                                               const std::optional<std::string>& track_id) {
    std::optional<ChosenTrack> given;
    if (track_id) {
        // Looked up before the senders lock is taken, which keeps the engine call out of it.
        auto track = choose_track(track_id, {});
        if (!track) return std::unexpected(track.error());
        given = std::move(*track);
    }
    std::lock_guard lock(context_->senders_mutex);
    auto found = context_->slots.find(slot);
    if (found == context_->slots.end()) return std::unexpected("missing-media-sender");
    auto& branch = *found->second;
    if (!given) {
        // No track: the line stays, carrying an empty track of its kind.
        auto track = choose_track(std::nullopt, branch.feed->kind());
        if (!track) return std::unexpected(track.error());
        given = std::move(*track);
    }
    // The encoder in front of the line takes one kind of media.
    if (given->feed->kind() != branch.feed->kind())
        return std::unexpected("an RtcError occurred: InvalidParameter - the track is of another kind than its sender");
    branch.carry(std::move(given->feed), std::move(given->id), given->empty);
    return {};
}

std::expected<void, std::string> NativePeer::run_cap_bitrate(const std::string& slot, std::uint64_t max_bitrate,
                                                             const std::string& degradation) {
    std::lock_guard lock(context_->senders_mutex);
    auto found = context_->slots.find(slot);
    // Unlike replacing a track, a cap for an unknown slot is a quiet success.
    if (found == context_->slots.end() || !found->second->encoder) return {};
    auto encoder = found->second->encoder;
    if (found->second->feed->kind() == "video") {
        // The encoder's property is a signed int, so the value is limited to what fits: 0 becomes
        // 1, and 3000000000 becomes 2147483647.
        auto bitrate = static_cast<gint>(std::clamp<std::uint64_t>(max_bitrate, 1, G_MAXINT));
        // Keeping the frame rate, or balancing, lets the encoder lower the
        // resolution under a tight cap; keeping the resolution does not.
        g_object_set(encoder, "target-bitrate", bitrate, "resize-allowed", degradation != "maintain-resolution",
                     nullptr);
    } else {
        // Kept within the range the Opus encoder accepts: 1000 becomes 4000, and 2000000 becomes
        // 650000.
        auto bitrate = static_cast<gint>(std::clamp<std::uint64_t>(max_bitrate, 4000, 650000));
        g_object_set(encoder, "bitrate", bitrate, nullptr);
    }
    return {};
}

// Under the senders lock. The line that carries a track: the first one
// still sending it.
BranchRef NativePeer::Context::line_carrying(const std::string& track_id) const {
    for (const auto& sender : senders)
        if (!sender->stopped && sender->track_id == track_id) return sender;
    return nullptr;
}

Json NativePeer::mids() const {
    Json result = Json::object();
    std::lock_guard lock(context_->senders_mutex);
    for (const auto& [slot, branch] : context_->slots) {
        // The line is found by track and not taken from the slot's own branch, so two slots
        // carrying the same track report the same mid, that of the earlier line.
        auto line = context_->line_carrying(branch->track_id);
        if (!line || !line->transceiver) continue;
        g_autofree gchar* mid = nullptr;
        g_object_get(line->transceiver, "mid", &mid, nullptr);
        // A line has no mid before it is negotiated; its slot is then missing from the result
        // rather than null.
        if (mid) result[slot] = mid;
    }
    return result;
}

// Stops lines named by slot or by mid and returns the mids of those stopped. All names are
// resolved before anything changes, so one unknown slot or mid leaves every line running.
std::expected<Json, std::string> NativePeer::run_stop_slots(const std::vector<std::string>& slots,
                                                            const std::vector<std::string>& mids) {
    std::vector<GstWebRTCRTPTransceiver*> lines;
    for_each_transceiver(context_->webrtc, [&](GstWebRTCRTPTransceiver* t) { lines.push_back(t); });
    auto mid_of = [](GstWebRTCRTPTransceiver* transceiver) -> std::optional<std::string> {
        g_autofree gchar* mid = nullptr;
        g_object_get(transceiver, "mid", &mid, nullptr);
        if (!mid) return std::nullopt;
        return std::string(mid);
    };
    Json stopped_mids = Json::array();
    {
        std::lock_guard lock(context_->senders_mutex);
        // A set, so a line named by both its slot and its mid is stopped and reported once.
        std::set<GstWebRTCRTPTransceiver*> chosen;
        for (const auto& slot : slots) {
            auto found = context_->slots.find(slot);
            if (found == context_->slots.end()) return std::unexpected("missing-media-sender");
            auto line = context_->line_carrying(found->second->track_id);
            if (!line || !line->transceiver) return std::unexpected("missing-media-transceiver");
            chosen.insert(line->transceiver);
        }
        // A mid can also name a line this peer only receives on, which has no slot.
        for (const auto& mid : mids) {
            auto line = std::ranges::find_if(lines, [&](auto* t) { return mid_of(t) == mid; });
            if (line == lines.end()) return std::unexpected("missing-media-transceiver");
            chosen.insert(*line);
        }
        for (auto* transceiver : lines) {
            if (!chosen.contains(transceiver)) continue;
            for (const auto& sender : context_->senders) {
                if (sender->transceiver != transceiver || sender->stopped) continue;
                // Removes each slot carrying this track, not just the one that was named, to match
                // the way line_carrying() resolves slots by track id.
                std::erase_if(context_->slots,
                              [&](const auto& entry) { return entry.second->track_id == sender->track_id; });
                sender->stop();
            }
            // Keeps unclaimed_remote_line from offering this line for a new track.
            context_->stopped_lines.insert(transceiver);
            // A line stopped before it was negotiated has no mid, so it is missing from the
            // answer.
            if (auto mid = mid_of(transceiver)) stopped_mids.push_back(*mid);
        }
    }
    // Called after the senders lock is released, since it takes the remote lock and calls the
    // engine.
    forget_received(stopped_mids);
    return stopped_mids;
}

// Removes from the engine the tracks received on the given lines.
void NativePeer::forget_received(const Json& mids) {
    std::vector<std::string> ended;
    {
        std::lock_guard lock(context_->remote_mutex);
        for (const auto& mid : mids) {
            auto text = mid.get<std::string>();
            // Without this entry the next announcement for the mid makes a new track. The line's
            // feed is left in place on purpose: the decoder is still running and will be pointed
            // at that track.
            context_->received_by_mid.erase(text);
            // A pad that appears for this mid before the next announcement then gets a feed nobody
            // listens to, instead of a new track.
            context_->forgotten_mids.insert(text);
            std::erase_if(context_->remote_tracks, [&](const auto& entry) {
                // A track without a mid compares unequal to any text, so it survives this.
                bool on_line = entry.second == text;
                if (on_line) ended.push_back(entry.first);
                return on_line;
            });
        }
    }
    // Done outside the remote lock, as in close(), so the engine is not called with it held.
    if (auto engine = context_->engine.lock())
        for (const auto& id : ended) engine->remove_track(id);
}

// With a pad the report covers that line; with null it covers the whole connection. The wait is
// given the closed flag, so it can end when the peer closes.
std::expected<StructurePtr, std::string> NativePeer::read_stats(GstPad* pad) const {
    PromiseWait wait;
    g_signal_emit_by_name(context_->webrtc, "get-stats", pad, wait.promise());
    auto reply = wait.wait(context_->closed);
    if (!reply) return std::unexpected(reply.error());
    if (!*reply) return std::unexpected("an RtcError occurred: Internal - no statistics were reported");
    return std::move(*reply);
}

// Waits until each named slot has sent bytes. It is an operation itself, so those queued behind it
// wait too, for up to about ten seconds. An empty list succeeds at once.
std::expected<void, std::string> NativePeer::run_wait_outbound(const std::vector<std::string>& slots) {
    std::vector<GstPad*> pending;
    {
        std::lock_guard lock(context_->senders_mutex);
        for (const auto& slot : slots) {
            auto found = context_->slots.find(slot);
            if (found == context_->slots.end()) return std::unexpected("missing-media-sender");
            // Only the pads are noted under the lock. They belong to webrtcbin and not to the
            // branches, so they stay valid while this operation holds the peer.
            pending.push_back(found->second->webrtc_pad);
        }
    }
    auto deadline = std::chrono::steady_clock::now() + kOutboundLimit;
    while (!pending.empty()) {
        if (context_->closed) return std::unexpected("native-peer-closed");
        std::vector<GstPad*> still;
        for (auto* pad : pending) {
            auto report = read_stats(pad);
            if (!report) return std::unexpected(report.error());
            if (!stats_show_bytes_sent(report->get())) still.push_back(pad);
        }
        // A pad that has sent once is not asked again, so each round covers only the lines still
        // silent.
        pending = std::move(still);
        if (pending.empty()) break;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected("Nessun pacchetto audio/video inviato alla chiamata");
        std::this_thread::sleep_for(kOutboundPoll);
    }
    return {};
}

std::expected<bool, std::string> NativePeer::relayed() const {
    auto report = read_stats(nullptr);
    if (!report) return std::unexpected(report.error());
    return stats_use_relay(report->get());
}

std::expected<Json, std::string> NativePeer::diagnostics(const std::string& id) const {
    auto report = read_stats(nullptr);
    if (!report) return std::unexpected(report.error());
    GstWebRTCPeerConnectionState state{};
    g_object_get(context_->webrtc, "connection-state", &state, nullptr);
    std::string connection = connection_state_name(state);
    // Capitalises the name for the report, so "connected" becomes "Connected"; the names are not
    // empty, so the first character exists.
    connection[0] = static_cast<char>(std::toupper(connection[0]));
    Json lines = Json::array();
    for_each_transceiver(context_->webrtc, [&](GstWebRTCRTPTransceiver* t) { lines.push_back(line_diagnostics(t)); });
    return Json{{"id", id},
                {"connection", connection},
                {"relayed", stats_use_relay(report->get())},
                {"slots", std::move(lines)},
                {"media", media_stats_of(report->get())}};
}

Json NativePeer::line_diagnostics(GstWebRTCRTPTransceiver* transceiver) const {
    g_autofree gchar* mid = nullptr;
    GstWebRTCRTPTransceiverDirection configured{}, current{};
    g_object_get(transceiver, "mid", &mid, "direction", &configured, "current-direction", &current, nullptr);
    // Null means the question does not apply, such as a receive-only line with no sender; false
    // means there is a track and it is disabled.
    Json sender_enabled = nullptr, receiver_enabled = nullptr;
    bool stopped = false;
    {
        std::lock_guard lock(context_->senders_mutex);
        // Read from our own set because the library still reports a stopped line with its former
        // direction.
        stopped = context_->stopped_lines.contains(transceiver);
        bool sends = configured == GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV ||
                     configured == GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
        for (const auto& sender : context_->senders)
            if (sends && !stopped && sender->transceiver == transceiver) sender_enabled = sender->feed->enabled();
    }
    bool receives = configured == GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV ||
                    configured == GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
    // A line without a mid cannot be looked up among the received tracks, so its receiver stays
    // null.
    if (receives && mid) {
        std::lock_guard lock(context_->remote_mutex);
        if (auto found = context_->received_by_mid.find(mid); found != context_->received_by_mid.end())
            receiver_enabled = found->second.feed->enabled();
    }
    // The direction shown is the negotiated one, while the two enabled values follow the
    // configured one. A line not yet negotiated can therefore read "None" and still report an
    // enabled sender.
    return Json{{"mid", mid ? Json(mid) : Json(nullptr)},
                {"direction", stopped ? "Some(Stopped)" : direction_name(current)},
                {"senderEnabled", sender_enabled},
                {"receiverEnabled", receiver_enabled}};
}

}  // namespace plinthwick::calls
