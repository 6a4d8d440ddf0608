#pragma once

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calls/audio_devices.hpp"
#include "calls/gst_util.hpp"
#include "calls/records.hpp"
#include "calls/sfu_extensions.hpp"
#include "calls/task_queue.hpp"
#include "calls/track_feed.hpp"
#include "common/json.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::calls {

class Engine;

struct PeerSettings {
    std::string id;
    std::vector<IceConfig> ice_servers;
    bool sfu = false;
    // Host addresses ICE may gather on; empty leaves the choice to libnice
    // (every interface but loopback).
    std::vector<std::string> local_addresses;
};

// How an operation of a peer reports its end, on the peer's operation thread.
template <typename T>
using Done = std::function<void(std::expected<T, std::string>)>;

// One WebRTC peer connection (a webrtcbin in a pipeline of its own) and what
// the page needs of it. The negotiating operations run one at a time, in the
// order they were asked for, on the peer's own operation thread, so their
// waits (gathering, a sender's first caps) hold no caller's thread; the
// library's callbacks run on its threads and only ever report.
class NativePeer : public std::enable_shared_from_this<NativePeer> {
public:
    static std::expected<std::shared_ptr<NativePeer>, std::string> open(const std::shared_ptr<Engine>& engine,
                                                                        const PeerSettings& settings,
                                                                        std::shared_ptr<ipc::Channel> events,
                                                                        std::unique_ptr<AudioLease> lease);
    ~NativePeer();
    NativePeer(const NativePeer&) = delete;
    NativePeer& operator=(const NativePeer&) = delete;

    bool closed() const;
    // Idempotent; after it the event channel stays silent and the tracks the
    // peer received are gone from the engine.
    void close();

    // native_peer_sdp and native_peer_ice, queued behind the operations
    // asked for before them.
    void sdp(std::string operation, Json sdp_argument, bool gather, Done<Json> done);
    void add_remote_candidate(Candidate candidate, Done<void> done);

    // native_peer_data's two halves.
    std::expected<void, std::string> open_chat();
    std::expected<void, std::string> send_chat(const std::string& operation, const std::optional<std::string>& text);

    // Media slots: each names a line this peer sends, encoded as VP8 or Opus
    // from the track it carries now. Queued like the operations above.
    void declare_slots(std::vector<Slot> slots, bool send_only, Done<void> done);
    void replace_track(std::string slot, std::optional<std::string> track_id, Done<void> done);
    void cap_bitrate(std::string slot, std::uint64_t max_bitrate, std::string degradation, Done<void> done);
    // Answers the mids of the lines stopped.
    void stop_slots(std::vector<std::string> slots, std::vector<std::string> mids, Done<Json> done);
    // Until every named slot's line has sent media, for at most 10 s.
    void wait_outbound(std::vector<std::string> slots, Done<void> done);
    // Slot name -> mid of the line carrying its track, once negotiated.
    Json mids() const;

    // From the library's statistics; these wait only for its report.
    std::expected<bool, std::string> relayed() const;
    std::expected<Json, std::string> diagnostics(const std::string& id) const;

    std::vector<Candidate> local_candidates() const;

    struct Context;

private:
    explicit NativePeer(std::shared_ptr<Context> context);
    // Runs `operation` on the operation thread after those queued before it.
    void queue_operation(std::function<void()> operation);
    std::expected<Json, std::string> run_sdp(const std::string& operation, const Json& sdp_argument, bool gather);
    std::expected<void, std::string> run_add_remote_candidate(const Candidate& candidate);
    struct ChosenTrack {
        std::shared_ptr<TrackFeed> feed;
        std::string id;
        bool empty = false;
    };
    std::expected<ChosenTrack, std::string> choose_track(const std::optional<std::string>& track_id,
                                                         const std::string& kind) const;
    std::expected<void, std::string> add_line(const std::string& slot, ChosenTrack track, bool send_only);
    std::expected<void, std::string> run_declare_slots(const std::vector<Slot>& slots, bool send_only);
    std::expected<void, std::string> run_replace_track(const std::string& slot,
                                                       const std::optional<std::string>& track_id);
    std::expected<void, std::string> run_cap_bitrate(const std::string& slot, std::uint64_t max_bitrate,
                                                     const std::string& degradation);
    std::expected<Json, std::string> run_stop_slots(const std::vector<std::string>& slots,
                                                    const std::vector<std::string>& mids);
    void forget_received(const Json& mids);
    std::expected<void, std::string> run_wait_outbound(const std::vector<std::string>& slots);
    std::expected<StructurePtr, std::string> read_stats(GstPad* pad) const;
    Json line_diagnostics(GstWebRTCRTPTransceiver* transceiver) const;
    std::expected<void, std::string> apply_remote(const Json& sdp_argument);
    std::expected<Sdp, std::string> create_local(bool offer);
    void choose_stun_server();
    std::expected<void, std::string> gather_candidates();
    void wait_for_sender_caps();
    std::optional<guint> remote_section_of(const Candidate& candidate) const;
    std::expected<void, std::string> add_to_library(const Candidate& candidate);

    std::shared_ptr<Context> context_;
    TaskQueue operations_;
};

}  // namespace plinthwick::calls
