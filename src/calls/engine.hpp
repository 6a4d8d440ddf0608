#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "calls/audio_devices.hpp"
#include "calls/local_capture.hpp"
#include "calls/media_track.hpp"
#include "calls/native_peer.hpp"
#include "calls/records.hpp"
#include "calls/task_queue.hpp"
#include "common/event_sink.hpp"
#include "common/json.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::calls {

// Sets `stop` and calls `on_stall` (from a thread of its own) once the feed
// has published nothing for longer than `limit`; ends when `stop` is set.
void watch_for_stall(std::shared_ptr<TrackFeed> feed, StopFlag stop, std::chrono::milliseconds limit,
                     std::function<void()> on_stall);

// Asks whether this computer lets the page capture "microphone", "camera" or
// "screen"; the error is the text the capture fails with ("NotAllowedError").
using MediaGate = std::function<std::expected<void, std::string>(const std::string& kind)>;

class PendingCapture;

struct EngineOptions {
    // Host addresses every peer's ICE gathers on; empty: libnice's choice.
    std::vector<std::string> local_addresses;
    MediaGate media_gate;  // none: every capture is allowed
    // What a camera and a microphone capture open; test builds put test
    // sources in their place.
    SourceKind camera_source = SourceKind::Camera;
    SourceKind microphone_source = SourceKind::Microphone;
    // The element received audio is played on; test builds use a fake sink.
    std::string audio_output = "pulsesink";
};

// The process's one call engine: its peers, its tracks and the media
// library, which it starts on first use and keeps until the process ends.
class Engine : public std::enable_shared_from_this<Engine> {
public:
    static std::shared_ptr<Engine> create(std::shared_ptr<EventSink> events, EngineOptions options = {});

    // Starts the media library on first use; "native-media-runtime: ..." when it cannot.
    std::expected<void, std::string> runtime();
    // Test builds: test sources stand in for the camera and the microphone,
    // and received audio plays on a fake sink. Only before any command runs.
    void use_test_sources();
    bool has_runtime() const;
    // Readies the media library for the first call, once and on a thread of
    // its own (see prepare_first_call); the runtime is still made on first use.
    void prepare();
    // Waits for the preparation if it still runs: the process must not end
    // under it (its exit handlers would pull the library from under it).
    void finish_preparing();
    std::expected<std::shared_ptr<AudioDevices>, std::string> audio();

    // Tracks.
    Json register_track(const std::string& id, std::unique_ptr<MediaTrack> track);
    std::expected<std::shared_ptr<TrackFeed>, std::string> track(const std::string& id) const;
    void remove_track(const std::string& id);
    // Replaces the limits the constraints give; "media-track-ended" for an
    // unknown id.
    std::expected<void, std::string> constrain_track(const std::string& id, const Json& constraints);
    bool remove_track_owned(const std::string& id, const StopFlag& flag);
    std::vector<std::string> track_ids() const;
    // A capture from a device or a test source, registered under a fresh
    // UUID; answers its TrackInfo.
    std::expected<Json, std::string> open_local_track(const SourceSpec& spec);
    // The newest JPEG still of a video track (empty before the first, and
    // for an audio track); asking keeps the preview running.
    std::expected<std::vector<std::uint8_t>, std::string> frame(const std::string& id);
    // A microphone's level, 0 ... 100; the first request starts its meter
    // and answers 0.
    std::expected<float, std::string> audio_level(const std::string& id);
    // The levels of up to 128 tracks: null for an unknown id or a video
    // track, 0 for a muted one.
    std::expected<Json, std::string> audio_levels(const std::vector<std::string>& ids);
    // native_screen_capture: a screen or window (by its listed id) as a
    // video track, once its first frame has come.
    std::expected<Json, std::string> capture_screen(const std::optional<std::string>& source_id,
                                                    const Json& constraints);
    // native_media_capture: a microphone and/or a camera track, all or none.
    std::expected<Json, std::string> capture_media(bool audio, bool video, const Json& constraints);

    // Captures still starting (see PendingCapture).
    void add_pending_capture(const std::string& id, const StopFlag& cancel);
    void remove_pending_capture(const std::string& id);
    // Runs `step` under the pending-capture lock, then forgets the capture.
    std::expected<Json, std::string> finish_pending_capture(
        const std::string& id, const std::function<std::expected<Json, std::string>()>& step);

    // Peers.
    std::expected<void, std::string> open_peer(const std::string& id, const std::vector<IceConfig>& ice_servers,
                                               bool data_only, bool sfu, std::shared_ptr<ipc::Channel> events);
    void close_peer(const std::string& id);
    // An open peer, or "native-peer-closed".
    std::expected<std::shared_ptr<NativePeer>, std::string> peer(const std::string& id) const;
    // A peer in the table, closed or not; null when absent.
    std::shared_ptr<NativePeer> find_peer(const std::string& id) const;

    void close_all();

    // The engine's state for support: the audio devices (null before the
    // media library was started, which this never does) and every peer.
    std::expected<Json, std::string> diagnostics() const;

private:
    Engine(std::shared_ptr<EventSink> events, EngineOptions options);
    void on_capture_ended(const std::string& id, const StopFlag& flag);
    struct PreparedTrack {
        std::string id;
        std::unique_ptr<MediaTrack> record;
    };
    // A started capture, not yet registered.
    std::expected<PreparedTrack, std::string> prepare_local_track(const SourceSpec& spec, const CaptureLimits& limits);
    std::expected<void, std::string> pass_gate(const std::string& kind) const;
    // Waits (up to the first-frame limit) until no other camera runs and the
    // camera's first frame has come; the track then holds the camera.
    std::expected<PreparedTrack, std::string> start_camera(const Json& constraints, const StopFlag& cancel);
    std::expected<Json, std::string> capture_portal_screen(PendingCapture& pending, const Json& constraints);
    // Starts a screen capture and registers its track once the first frame
    // has come; `hold` (a portal session) lives as long as the track.
    std::expected<Json, std::string> start_screen_track(PendingCapture& pending, const SourceSpec& spec,
                                                        const Json& constraints, std::shared_ptr<void> hold);

    std::shared_ptr<EventSink> events_;
    EngineOptions options_;

    mutable std::mutex runtime_mutex_;
    std::shared_ptr<AudioDevices> audio_;  // present once the runtime exists
    bool runtime_failed_ = false;          // the last start failed

    // At most one camera capture runs; its track holds the slot.
    std::binary_semaphore camera_slot_{1};

    mutable std::mutex tracks_mutex_;
    std::map<std::string, std::unique_ptr<MediaTrack>> tracks_;

    std::mutex pending_mutex_;
    std::map<std::string, StopFlag> pending_;

    mutable std::mutex peers_mutex_;
    std::map<std::string, std::shared_ptr<NativePeer>> peers_;

    TaskQueue tasks_;

    std::once_flag prepare_once_;
    std::jthread preparing_;  // touches no member: joined whenever the engine goes
};

}  // namespace plinthwick::calls
