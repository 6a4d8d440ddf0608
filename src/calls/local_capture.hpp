#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "calls/capture_limits.hpp"
#include "calls/screen_sources.hpp"
#include "calls/track_feed.hpp"

namespace plinthwick::calls {

enum class SourceKind { TestAudio, TestVideo, Microphone, Camera, Screen, PortalScreen };

struct SourceSpec {
    SourceKind kind = SourceKind::TestAudio;
    std::string device;  // camera device path or audio source name; empty: the default
    int width = 640;
    int height = 360;
    int frame_rate = 30;
    // Test sources only: end after this many buffers (-1: never), so a track
    // that ends on its own can be produced at will.
    int buffer_limit = -1;
    ScreenSource screen;  // Screen only: the screen or window captured
    // Camera only: the caps (and decoder) of the mode chosen for the device.
    std::string camera_caps;
    // PortalScreen only: the PipeWire remote and stream node the portal gave.
    int pipewire_remote = -1;
    std::uint32_t pipewire_node = 0;
};

const char* kind_of(SourceKind kind);

// One running capture: a small pipeline from the device (or a test source)
// to raw samples in the engine's formats (I420 video, 48 kHz mono S16 audio),
// which it publishes on the track's feed. Video frames leave the pipeline at
// the source's own size and are paced and fitted to `limits` frame by frame,
// so new limits apply from the next frame. `on_end` runs once, on a media
// thread, when the source stops on its own (end of stream or a device error).
class LocalCapture {
public:
    static std::expected<std::unique_ptr<LocalCapture>, std::string> start(const SourceSpec& spec,
                                                                           std::shared_ptr<TrackFeed> feed,
                                                                           std::shared_ptr<CaptureLimitsCell> limits,
                                                                           std::function<void()> on_end);
    ~LocalCapture();
    LocalCapture(const LocalCapture&) = delete;
    LocalCapture& operator=(const LocalCapture&) = delete;

    struct Context;

private:
    LocalCapture(GstElement* pipeline, std::unique_ptr<Context> context);
    GstElement* pipeline_;
    std::unique_ptr<Context> context_;
};

}  // namespace plinthwick::calls
