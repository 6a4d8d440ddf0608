// The capture commands: the microphone and camera tracks of one request,
// and screen or window captures.
#include <chrono>
#include <algorithm>
#include <optional>
#include <thread>

#include "calls/camera_device.hpp"
#include "calls/engine.hpp"
#include "calls/pending_capture.hpp"
#include "calls/screen_portal.hpp"
#include "calls/screen_sources.hpp"
#include "common/desktop_session.hpp"
#include "common/log.hpp"

namespace plinthwick::calls {
namespace {

// Covers the wait for the camera slot and the wait for the first frame together, not each on its
// own.
constexpr auto kFirstFrameLimit = std::chrono::seconds(15);
// The polling step of the loops in this file; a cancel or stop is noticed about this late.
constexpr auto kCameraPoll = std::chrono::milliseconds(50);
constexpr const char* kCameraTimedOut = "NotReadableError: camera initialization timed out";
// Applies once frames have begun; before that the first-frame limit decides.
constexpr auto kCameraStallLimit = std::chrono::milliseconds(5000);
// Counted from the moment the pipeline has been prepared, so time spent in the portal's dialog
// does not use it up.
constexpr auto kScreenFirstFrameLimit = std::chrono::seconds(60);
// How long the portal's dialog may wait for the user's choice.
constexpr auto kPortalPickLimit = std::chrono::minutes(3);

}  // namespace

// Watches the feed's sample count from a detached thread. The thread shares ownership of the feed
// and the flag, so the track's record may go away first; its destructor raises the flag, which
// ends the loop at the next poll. on_stall runs on this thread, at most once.
void watch_for_stall(std::shared_ptr<TrackFeed> feed, StopFlag stop, std::chrono::milliseconds limit,
                     std::function<void()> on_stall) {
    std::thread([feed = std::move(feed), stop = std::move(stop), limit, on_stall = std::move(on_stall)] {
        auto seen = feed->samples_published();
        auto changed = std::chrono::steady_clock::now();
        while (!*stop) {
            std::this_thread::sleep_for(kCameraPoll);
            auto now = std::chrono::steady_clock::now();
            // Any change of the count restarts the wait. With a limit of 5000 ms and the last
            // change noted at 10.0 s, the stall is reported at the first poll after 15.0 s.
            if (auto count = feed->samples_published(); count != seen) {
                seen = count;
                changed = now;
            } else if (now - changed > limit) {
                *stop = true;
                // The flag is already up at this point, so whoever is called sees the track as
                // stopped.
                on_stall();
                return;
            }
        }
    }).detach();
}

std::expected<void, std::string> Engine::pass_gate(const std::string& kind) const {
    // With no gate configured, every kind passes.
    if (!options_.media_gate) return {};
    return options_.media_gate(kind);
}

// Finds the device, claims the one camera slot, starts the capture and waits until a frame has
// come through. Each early return drops the local record and the slot claim, which stops the
// capture and lets the next one in. It blocks, so it belongs on a thread that may wait.
std::expected<Engine::PreparedTrack, std::string> Engine::start_camera(const Json& constraints,
                                                                       const StopFlag& cancel) {
    // Set once for the whole call: if the slot takes 12 of the 15 seconds, 3 are left for the
    // first frame.
    auto deadline = std::chrono::steady_clock::now() + kFirstFrameLimit;
    std::optional<CameraChoice> camera;
    // Test sources need no device, so the lookup is skipped and the camera stays unset.
    if (options_.camera_source == SourceKind::Camera) {
        auto found = find_default_camera();
        if (!found) return std::unexpected(found.error());
        camera = std::move(*found);
    }
    // One camera at a time: a second capture waits for the first to end,
    // within its own first-frame limit.
    while (!camera_slot_.try_acquire_for(kCameraPoll)) {
        // Cancel is looked at before the deadline, so a cancelled request reports AbortError even
        // when its time is up as well.
        if (*cancel) return std::unexpected("AbortError");
        if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(kCameraTimedOut);
    }
    // A shared_ptr runs its deleter even for a null pointer, which makes this a claim that gives
    // the slot back when its last copy goes. The engine is held weakly, so a track's claim does
    // not keep alive the engine whose table holds that track.
    std::shared_ptr<void> hold(nullptr, [weak = weak_from_this()](void*) {
        if (auto self = weak.lock()) self->camera_slot_.release();
    });
    auto limits = limits_from(constraints, false);
    SourceSpec spec{options_.camera_source};
    spec.width = static_cast<int>(limits.width);
    spec.height = static_cast<int>(limits.height);
    if (camera) {
        spec.device = camera->device;
        spec.camera_caps = camera_caps_description(*camera);
    }
    auto prepared = prepare_local_track(spec, limits);
    if (!prepared) return std::unexpected(prepared.error());
    // The claim moves into the record, whose destructor releases it after the capture is gone. The
    // next capture then cannot get the slot while this one still has the device open.
    prepared->record->device_hold = std::move(hold);
    const auto& record = *prepared->record;
    // A started pipeline does not prove that the camera delivers, so success means a published
    // sample.
    while (record.feed->samples_published() == 0) {
        if (*cancel) return std::unexpected("AbortError");
        // A source that fails before its first frame raises the stop flag and ends the wait at
        // once, with the same error as a timeout.
        if (*record.stop_flag || std::chrono::steady_clock::now() >= deadline) return std::unexpected(kCameraTimedOut);
        std::this_thread::sleep_for(kCameraPoll);
    }
    // A camera that stops delivering ends its track, as if it had ended.
    watch_for_stall(record.feed, record.stop_flag, kCameraStallLimit,
                    [weak = weak_from_this(), id = prepared->id, flag = record.stop_flag] {
                        // The watcher outlives this call, so it holds the engine weakly and does
                        // nothing once the engine is gone.
                        if (auto engine = weak.lock()) engine->on_capture_ended(id, flag);
                    });
    return prepared;
}

// Opens the microphone first, then the camera, and registers nothing until both have succeeded. If
// the camera fails, the microphone's record is dropped with the local list and its capture ends.
std::expected<Json, std::string> Engine::capture_media(bool audio, bool video, const Json& constraints) {
    PendingCapture pending(shared_from_this());
    std::vector<PreparedTrack> tracks;
    if (audio) {
        if (auto allowed = pass_gate("microphone"); !allowed) return std::unexpected(allowed.error());
        // Checked after the gate, which may take its time, so that a request called off meanwhile
        // opens no device.
        if (auto open = pending.check(); !open) return std::unexpected(open.error());
        // Audio takes default limits; the constraints are used for the camera alone.
        auto microphone = prepare_local_track(SourceSpec{options_.microphone_source}, CaptureLimits{});
        if (!microphone) return std::unexpected(microphone.error());
        tracks.push_back(std::move(*microphone));
    }
    if (video) {
        if (auto allowed = pass_gate("camera"); !allowed) return std::unexpected(allowed.error());
        if (auto open = pending.check(); !open) return std::unexpected(open.error());
        auto camera = start_camera(constraints, pending.cancel_flag());
        if (!camera) return std::unexpected(camera.error());
        tracks.push_back(std::move(*camera));
    }
    // Registered together under the pending-capture lock: a reset either
    // comes first and nothing is registered, or comes after and removes them.
    return pending.finish([&]() -> std::expected<Json, std::string> {
        Json infos = Json::array();
        // The result lists the tracks in the order they were opened, the microphone before the
        // camera.
        for (auto& track : tracks) infos.push_back(register_track(track.id, std::move(track.record)));
        return infos;
    });
}

// On Wayland the portal makes the choice and source_id is ignored. On X11 the id has to match a
// source in a freshly read list, so a window closed since the page showed it gives NotFoundError.
std::expected<Json, std::string> Engine::capture_screen(const std::optional<std::string>& source_id,
                                                        const Json& constraints) {
    PendingCapture pending(shared_from_this());
    if (auto open = pending.check(); !open) return std::unexpected(open.error());
    if (auto started = runtime(); !started) return std::unexpected(started.error());
    if (wayland_session()) return capture_portal_screen(pending, constraints);
    // X11 has no system picker: only the source the user chose in the page is shared.
    if (!source_id) return std::unexpected("NotAllowedError");
    auto sources = list_screen_sources();
    if (!sources) {
        log::warn("calls", "the screens could not be listed: " + sources.error());
        return std::unexpected("NotAllowedError");
    }
    // Ids are compared as text, so malformed input from the page simply matches nothing and needs
    // no number parsing.
    auto chosen = std::ranges::find_if(
        *sources, [&](const ScreenSource& source) { return std::to_string(source.id) == *source_id; });
    if (chosen == sources->end()) return std::unexpected("NotFoundError");
    SourceSpec spec{SourceKind::Screen};
    spec.screen = *chosen;
    // An X11 capture has nothing to keep alive beside its pipeline, hence no hold.
    return start_screen_track(pending, spec, constraints, nullptr);
}

// The screen or window the user picks in the portal's dialog, streamed
// through PipeWire; the portal session lives as long as the track.
std::expected<Json, std::string> Engine::capture_portal_screen(PendingCapture& pending, const Json& constraints) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        log::warn("calls", std::string("no session bus for the screen portal: ") + (error ? error->message : ""));
        g_clear_error(&error);
        return std::unexpected("NotAllowedError");
    }
    auto portal = PortalScreenCast::start(bus, pending.cancel_flag(), kPortalPickLimit);
    g_object_unref(bus);
    if (!portal) {
        // A refusal or a cancel is an expected outcome and is not logged. The page gets
        // NotAllowedError for everything but a cancel.
        if (portal.error() != "NotAllowedError" && portal.error() != "AbortError")
            log::warn("calls", "the screen portal failed: " + portal.error());
        return std::unexpected(portal.error() == "AbortError" ? "AbortError" : "NotAllowedError");
    }
    SourceSpec spec{SourceKind::PortalScreen};
    // Both values are read before the portal object is moved into the hold below. The hold still
    // destroys it as a PortalScreenCast, since shared_ptr<void> remembers the deleter.
    spec.pipewire_remote = (*portal)->remote();
    spec.pipewire_node = (*portal)->node();
    return start_screen_track(pending, spec, constraints, std::shared_ptr<PortalScreenCast>(std::move(*portal)));
}

// Shared by the X11 and the portal path: starts the capture, waits for its first frame and
// registers the track. The hold stays with the record, and is released with it on each failure
// after that.
std::expected<Json, std::string> Engine::start_screen_track(PendingCapture& pending, const SourceSpec& spec,
                                                            const Json& constraints, std::shared_ptr<void> hold) {
    auto prepared = prepare_local_track(spec, limits_from(constraints, true));
    if (!prepared) {
        log::warn("calls", "the screen capture could not start: " + prepared.error());
        // The page gets a general refusal; the actual reason goes to the log.
        return std::unexpected("NotAllowedError");
    }
    prepared->record->device_hold = std::move(hold);
    auto deadline = std::chrono::steady_clock::now() + kScreenFirstFrameLimit;
    const auto& record = *prepared->record;
    while (record.feed->samples_published() == 0) {
        // Running out of time is reported like a cancel, unlike with the camera.
        if (*pending.cancel_flag() || std::chrono::steady_clock::now() >= deadline)
            return std::unexpected("AbortError");
        // The source failing before its first frame (a window that went away).
        if (*record.stop_flag) {
            log::warn("calls", "the screen capture ended before its first frame");
            return std::unexpected("NotAllowedError");
        }
        std::this_thread::sleep_for(kCameraPoll);
    }
    // The record is moved out inside the callback. If finish does not run it, the record is still
    // local and its capture ends on return.
    return pending.finish([&]() -> std::expected<Json, std::string> {
        return register_track(prepared->id, std::move(prepared->record));
    });
}

}  // namespace plinthwick::calls
