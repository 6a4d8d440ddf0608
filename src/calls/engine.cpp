/*
 * Keeps the tables of tracks, peers and starting captures, each behind its own mutex, and starts
 * the media library on demand. A local capture passes through audio(), prepare_local_track and
 * register_track; a peer also needs audio() to succeed before it is opened. When a capture ends by
 * itself, its callback queues a task that removes the track and emits an event. Objects leaving a
 * table are moved to locals first, so their teardown runs with that table unlocked. Where locks
 * nest, peers_mutex_ is taken before runtime_mutex_, and tracks_mutex_ before a track's limits
 * lock.
 */
#include "calls/engine.hpp"

#include <system_error>

#include "calls/gst_util.hpp"
#include "calls/uuid.hpp"
#include "common/event_names.hpp"

namespace plinthwick::calls {

std::shared_ptr<Engine> Engine::create(std::shared_ptr<EventSink> events, EngineOptions options) {
    // The constructor is private, so make_shared cannot reach it. The engine must be owned by a
    // shared_ptr, because open_peer and prepare_local_track call shared_from_this and
    // weak_from_this.
    return std::shared_ptr<Engine>(new Engine(std::move(events), std::move(options)));
}

Engine::Engine(std::shared_ptr<EventSink> events, EngineOptions options)
    : events_(std::move(events)), options_(std::move(options)) {}

// Writes options_ without a lock. The audio output is read once, when runtime() makes the
// AudioDevices, so a change after that would not reach them.
void Engine::use_test_sources() {
    options_.camera_source = SourceKind::TestVideo;
    options_.microphone_source = SourceKind::TestAudio;
    options_.audio_output = "fakesink";
}

std::expected<void, std::string> Engine::runtime() {
    std::lock_guard lock(runtime_mutex_);
    if (audio_) return {};
    // The last outcome decides whether plugins are rescanned: the first try passes false, a try
    // after a failure passes true, and a success clears the flag. The lock is held throughout, so
    // concurrent first commands start the library once.
    auto started = init_media_library(runtime_failed_);
    runtime_failed_ = !started;
    if (!started) return std::unexpected("native-media-runtime: " + started.error());
    audio_ = std::make_shared<AudioDevices>(options_.audio_output);
    return {};
}

bool Engine::has_runtime() const {
    std::lock_guard lock(runtime_mutex_);
    return audio_ != nullptr;
}

void Engine::prepare() {
    // The catch sits inside the once-block, so a failed thread start still counts as done and is
    // not tried again.
    std::call_once(prepare_once_, [this] {
        try {
            preparing_ = std::jthread([] {
                // A library that cannot start is reported by the first command that needs it.
                if (init_media_library(false)) prepare_first_call();
            });
        } catch (const std::system_error&) {
            // No thread to spare: the first call does the work, as before.
        }
    });
}

void Engine::finish_preparing() {
    // Not joinable when prepare() was not called, its thread could not start, or it was joined
    // before; there is nothing to wait for then.
    if (preparing_.joinable()) preparing_.join();
}

std::expected<std::shared_ptr<AudioDevices>, std::string> Engine::audio() {
    // runtime() has released the lock by the time it is taken again. That is harmless, since
    // audio_ is not reset once it is set.
    if (auto started = runtime(); !started) return std::unexpected(started.error());
    std::lock_guard lock(runtime_mutex_);
    return audio_;
}

// The first track under an id wins. For a duplicate, the answer gives the kind of the track
// already there, and the newcomer, held in `replaced`, is destroyed after the inner block has
// released the lock.
Json Engine::register_track(const std::string& id, std::unique_ptr<MediaTrack> track) {
    std::unique_ptr<MediaTrack> replaced;
    std::string kind = track->feed->kind();
    {
        std::lock_guard lock(tracks_mutex_);
        auto& slot = tracks_[id];
        if (slot) {
            kind = slot->feed->kind();
            // The newcomer is released, not ended: its stop flag stays clear.
            track->stop_flag = std::make_shared<std::atomic<bool>>(false);
            replaced = std::move(track);
        } else {
            slot = std::move(track);
        }
    }
    return track_info(id, kind);
}

std::expected<std::shared_ptr<TrackFeed>, std::string> Engine::track(const std::string& id) const {
    std::lock_guard lock(tracks_mutex_);
    auto found = tracks_.find(id);
    if (found == tracks_.end()) return std::unexpected("media-track-ended");
    // The caller shares ownership of the feed, so it stays valid even if the track is removed
    // right after.
    return found->second->feed;
}

std::expected<std::vector<std::uint8_t>, std::string> Engine::frame(const std::string& id) {
    std::lock_guard lock(tracks_mutex_);
    auto found = tracks_.find(id);
    if (found == tracks_.end()) return std::unexpected("media-track-ended");
    auto& track = *found->second;
    if (track.feed->kind() != "video") return std::vector<std::uint8_t>{};
    // The preview starts on the first request. If that fails, the slot stays empty and the next
    // request tries again.
    if (!track.preview) {
        auto preview = VideoPreview::start(track.feed);
        if (!preview) return std::unexpected(preview.error());
        track.preview = std::move(*preview);
    }
    return track.preview->image();
}

std::expected<float, std::string> Engine::audio_level(const std::string& id) {
    std::lock_guard lock(tracks_mutex_);
    auto found = tracks_.find(id);
    if (found == tracks_.end()) return std::unexpected("media-track-ended");
    auto& track = *found->second;
    // The lease marks a microphone: prepare_local_track sets it for SourceKind::Microphone, so a
    // test audio source is refused here, though audio_levels does measure it.
    if (!track.lease) return std::unexpected("not-a-microphone-track");
    if (!track.meter) {
        auto meter = AudioMeter::start(track.feed);
        if (!meter) return std::unexpected(meter.error());
        track.meter = std::move(*meter);
        return 0.0f;
    }
    if (track.meter->stalled()) return std::unexpected("microphone-meter-failed");
    return track.meter->level();
}

std::expected<Json, std::string> Engine::audio_levels(const std::vector<std::string>& ids) {
    constexpr std::size_t kMostIds = 128;
    if (ids.size() > kMostIds) return std::unexpected("too-many-audio-tracks");
    Json levels = Json::object();
    std::lock_guard lock(tracks_mutex_);
    for (const auto& id : ids) {
        // Null goes in first, so an unknown id or a video track keeps it when the loop moves on.
        // An id given twice counts twice towards the limit but yields one key.
        levels[id] = nullptr;
        auto found = tracks_.find(id);
        if (found == tracks_.end() || found->second->feed->kind() != "audio") continue;
        auto& track = *found->second;
        // Checked before the meter, so asking about a muted track does not start one.
        if (!track.feed->enabled()) {
            levels[id] = 0.0;
            continue;
        }
        // webrtcbin's statistics carry no audio level, so every track asked
        // for is measured on its own samples; a new meter answers 0.
        if (!track.meter) {
            auto meter = AudioMeter::start(track.feed);
            if (!meter) return std::unexpected(meter.error());
            track.meter = std::move(*meter);
        }
        // A stall counts as an error just for tracks with a lease; others report whatever level
        // their meter has. One error discards the levels gathered so far.
        if (track.lease && track.meter->stalled()) return std::unexpected("microphone-meter-failed");
        levels[id] = track.meter->level();
    }
    return levels;
}

std::expected<void, std::string> Engine::constrain_track(const std::string& id, const Json& constraints) {
    std::lock_guard lock(tracks_mutex_);
    auto found = tracks_.find(id);
    if (found == tracks_.end()) return std::unexpected("media-track-ended");
    // The same cell was handed to LocalCapture::start, so the new limits reach a running capture
    // without restarting it. Its own mutex guards it, as tracks_mutex_ covers just the table.
    auto& cell = *found->second->limits;
    std::lock_guard limits_lock(cell.mutex);
    cell.limits = limits_updated(cell.limits, constraints);
    return {};
}

void Engine::remove_track(const std::string& id) {
    std::unique_ptr<MediaTrack> removed;
    std::lock_guard lock(tracks_mutex_);
    if (auto found = tracks_.find(id); found != tracks_.end()) {
        removed = std::move(found->second);
        tracks_.erase(found);
    }
    // `removed` ends the track after the lock is released (reverse order).
}

// Compares the flag's identity, not its value. If the id now belongs to another record, a late end
// notice from the earlier capture carries a different flag and leaves the new track alone.
bool Engine::remove_track_owned(const std::string& id, const StopFlag& flag) {
    std::unique_ptr<MediaTrack> removed;
    std::lock_guard lock(tracks_mutex_);
    auto found = tracks_.find(id);
    if (found == tracks_.end() || found->second->stop_flag != flag) return false;
    removed = std::move(found->second);
    tracks_.erase(found);
    return true;
}

std::vector<std::string> Engine::track_ids() const {
    std::lock_guard lock(tracks_mutex_);
    std::vector<std::string> ids;
    for (const auto& [id, track] : tracks_) ids.push_back(id);
    return ids;
}

std::expected<Json, std::string> Engine::open_local_track(const SourceSpec& spec) {
    // The requested size and frame rate also serve as the track's first limits, until
    // constrain_track changes them.
    CaptureLimits limits{static_cast<std::uint32_t>(spec.width), static_cast<std::uint32_t>(spec.height),
                         static_cast<std::uint32_t>(spec.frame_rate)};
    auto prepared = prepare_local_track(spec, limits);
    if (!prepared) return std::unexpected(prepared.error());
    return register_track(prepared->id, std::move(prepared->record));
}

// Everything gathered so far hangs on `record`, so each early return also gives back the
// microphone lease.
std::expected<Engine::PreparedTrack, std::string> Engine::prepare_local_track(const SourceSpec& spec,
                                                                              const CaptureLimits& limits) {
    auto devices = audio();
    if (!devices) return std::unexpected(devices.error());
    auto record = std::make_unique<MediaTrack>();
    if (spec.kind == SourceKind::Microphone) {
        auto lease = (*devices)->acquire(*devices, false);
        if (!lease) return std::unexpected(lease.error());
        record->lease = std::move(*lease);
    }
    auto id = random_uuid();
    record->feed = std::make_shared<TrackFeed>(kind_of(spec.kind));
    {
        // Limits must be in place before the capture starts, since it is given this cell.
        std::lock_guard lock(record->limits->mutex);
        record->limits->limits = limits;
    }
    std::weak_ptr<Engine> weak = weak_from_this();
    auto flag = record->stop_flag;
    // The flag is set at once, while the removal goes through tasks_, so the callback does not
    // destroy the capture it is running in. Both lambdas hold the engine weakly: the engine owns
    // the track and the track its capture, so a strong reference would form a cycle.
    auto capture = LocalCapture::start(spec, record->feed, record->limits, [weak, id, flag] {
        *flag = true;
        if (auto engine = weak.lock())
            engine->tasks_.post([weak, id, flag] {
                if (auto engine = weak.lock()) engine->on_capture_ended(id, flag);
            });
    });
    if (!capture) return std::unexpected(capture.error());
    record->capture = std::move(*capture);
    return PreparedTrack{id, std::move(record)};
}

void Engine::on_capture_ended(const std::string& id, const StopFlag& flag) {
    // The event goes out only if this call removed the track. A track already taken out by
    // remove_track ends without one.
    if (remove_track_owned(id, flag) && events_) events_->emit_all(events::native_media_ended, Json(id));
}

void Engine::add_pending_capture(const std::string& id, const StopFlag& cancel) {
    std::lock_guard lock(pending_mutex_);
    pending_[id] = cancel;
}

void Engine::remove_pending_capture(const std::string& id) {
    std::lock_guard lock(pending_mutex_);
    pending_.erase(id);
}

std::expected<Json, std::string> Engine::finish_pending_capture(
    const std::string& id, const std::function<std::expected<Json, std::string>()>& step) {
    // Holding the lock across `step` orders it against close_all: either close_all has set the
    // cancel flag before, or it waits and then removes the track that `step` registered. `step`
    // must check its own flag, as nothing here does, and must not call the pending-capture
    // methods, which would lock this mutex again.
    std::lock_guard lock(pending_mutex_);
    auto result = step();
    pending_.erase(id);
    return result;
}

std::expected<void, std::string> Engine::open_peer(const std::string& id, const std::vector<IceConfig>& ice_servers,
                                                   bool data_only, bool sfu, std::shared_ptr<ipc::Channel> events) {
    // Held until the peer is in the table, so two opens with one id cannot both pass the check.
    // Code that NativePeer::open runs on this thread must therefore not look up or close peers
    // through the engine.
    std::lock_guard lock(peers_mutex_);
    if (peers_.contains(id)) return std::unexpected("native-peer-exists");
    auto devices = audio();
    if (!devices) return std::unexpected(devices.error());
    std::unique_ptr<AudioLease> lease;
    // A data-only peer takes no audio lease, yet it still needs the media library started above.
    if (!data_only) {
        auto acquired = (*devices)->acquire(*devices, true);
        if (!acquired) return std::unexpected(acquired.error());
        lease = std::move(*acquired);
    }
    PeerSettings settings{id, ice_servers, sfu, options_.local_addresses};
    auto peer = NativePeer::open(shared_from_this(), settings, std::move(events), std::move(lease));
    if (!peer) return std::unexpected(peer.error());
    peers_.emplace(id, std::move(*peer));
    return {};
}

void Engine::close_peer(const std::string& id) {
    std::shared_ptr<NativePeer> peer;
    {
        std::lock_guard lock(peers_mutex_);
        auto found = peers_.find(id);
        if (found == peers_.end()) return;
        peer = std::move(found->second);
        peers_.erase(found);
    }
    // Closed outside the lock, so a slow close does not hold up lookups of other peers. A second
    // call finds no entry and returns.
    peer->close();
}

std::expected<std::shared_ptr<NativePeer>, std::string> Engine::peer(const std::string& id) const {
    auto found = find_peer(id);
    // A closed peer can still sit in the table: it is refused here, but find_peer returns it and
    // open_peer still counts its id as taken.
    if (!found || found->closed()) return std::unexpected("native-peer-closed");
    return found;
}

std::shared_ptr<NativePeer> Engine::find_peer(const std::string& id) const {
    std::lock_guard lock(peers_mutex_);
    auto found = peers_.find(id);
    return found == peers_.end() ? nullptr : found->second;
}

std::expected<Json, std::string> Engine::diagnostics() const {
    std::map<std::string, std::shared_ptr<NativePeer>> snapshot;
    {
        std::lock_guard lock(peers_mutex_);
        // The copied pointers keep the peers alive while they report without the table lock. One
        // failing report fails the whole answer.
        snapshot = peers_;
    }
    Json peers = Json::array();
    for (const auto& [id, peer] : snapshot) {
        auto report = peer->diagnostics(id);
        if (!report) return std::unexpected(report.error());
        peers.push_back(std::move(*report));
    }
    std::lock_guard lock(runtime_mutex_);
    return Json{{"audio", audio_ ? audio_->diagnostics() : Json(nullptr)}, {"peers", std::move(peers)}};
}

// Starting captures are cancelled first, so that none registers a track after the tracks are
// cleared. Peers follow, swapped out so they close without the lock, and the tracks go last.
void Engine::close_all() {
    {
        std::lock_guard lock(pending_mutex_);
        for (auto& [id, cancel] : pending_) *cancel = true;
        pending_.clear();
    }
    std::map<std::string, std::shared_ptr<NativePeer>> peers;
    {
        std::lock_guard lock(peers_mutex_);
        peers.swap(peers_);
    }
    for (auto& [id, peer] : peers) peer->close();
    for (const auto& id : track_ids()) remove_track(id);
}

}  // namespace plinthwick::calls
