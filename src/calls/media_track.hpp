#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "calls/audio_devices.hpp"
#include "calls/audio_meter.hpp"
#include "calls/capture_limits.hpp"
#include "calls/local_capture.hpp"
#include "calls/track_feed.hpp"
#include "calls/video_preview.hpp"
#include "common/json.hpp"

namespace plinthwick::calls {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// One entry of the engine's track table: a local capture or a received
// track. Dropping the record ends the track.
struct MediaTrack {
    std::shared_ptr<TrackFeed> feed;
    StopFlag stop_flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<CaptureLimitsCell> limits = std::make_shared<CaptureLimitsCell>();
    std::unique_ptr<LocalCapture> capture;                // none for received tracks
    std::unique_ptr<AudioLease> lease;                    // a microphone's recording lease
    std::unique_ptr<AudioMeter> meter;                    // how loud an audio track is, once asked
    std::unique_ptr<VideoPreview> preview;                // a video track's still image, once asked
    std::unique_ptr<AudioDevices::PlayoutInput> playout;  // a received audio track's place in the mix
    std::shared_ptr<void> device_hold;                    // a camera's claim on the camera, released last

    ~MediaTrack();
};

// The TrackInfo record the page gets for a track.
Json track_info(const std::string& id, const std::string& kind);

}  // namespace plinthwick::calls
