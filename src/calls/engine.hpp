#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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

struct EngineOptions {
    // Host addresses every peer's ICE gathers on; empty: libnice's choice.
    std::vector<std::string> local_addresses;
};

// The process's one call engine: its peers, its tracks and the media
// library, which it starts on first use and keeps until the process ends.
class Engine : public std::enable_shared_from_this<Engine> {
public:
    static std::shared_ptr<Engine> create(std::shared_ptr<EventSink> events, EngineOptions options = {});

    // Starts the media library on first use; "native-media-runtime: ..." when it cannot.
    std::expected<void, std::string> runtime();
    bool has_runtime() const;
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

    std::shared_ptr<EventSink> events_;
    EngineOptions options_;

    mutable std::mutex runtime_mutex_;
    std::shared_ptr<AudioDevices> audio_;  // present once the runtime exists
    bool runtime_failed_ = false;          // the last start failed

    mutable std::mutex tracks_mutex_;
    std::map<std::string, std::unique_ptr<MediaTrack>> tracks_;

    std::mutex pending_mutex_;
    std::map<std::string, StopFlag> pending_;

    mutable std::mutex peers_mutex_;
    std::map<std::string, std::shared_ptr<NativePeer>> peers_;

    TaskQueue tasks_;
};

}  // namespace plinthwick::calls
