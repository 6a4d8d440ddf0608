#pragma once

#include <gst/gst.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "common/json.hpp"

// What a camera or screen capture may send at most, and the step that makes
// each captured frame fit it.
namespace plinthwick::calls {

struct CaptureLimits {
    std::uint32_t width = 320;
    std::uint32_t height = 240;
    std::uint32_t frame_rate = 12;

    friend bool operator==(const CaptureLimits&, const CaptureLimits&) = default;
};

struct CaptureLimitsCell {
    std::mutex mutex;
    CaptureLimits limits;

    CaptureLimits get() {
        std::lock_guard lock(mutex);
        return limits;
    }
};

// From constraints shaped like the web's media track constraints ("width",
// "height", "frameRate": a non-negative integer, or its "max", or its
// "ideal"); a key without such a value takes the default of a camera
// (320 x 240 at 12) or a screen (1920 x 1080 at 15).
CaptureLimits limits_from(const Json& constraints, bool screen);

// `current` with every key the constraints give replaced.
CaptureLimits limits_updated(CaptureLimits current, const Json& constraints);

struct FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The size a w x h frame is sent at: scaled down (never up) to fit the
// limits, each side even, and at least 2.
FrameSize fitted_size(std::uint32_t width, std::uint32_t height, const CaptureLimits& limits);

// Drops frames that come sooner than the frame rate allows, before anything
// converts them.
class FramePacer {
public:
    bool admit(std::chrono::steady_clock::time_point now, std::uint32_t frame_rate);

private:
    std::optional<std::chrono::steady_clock::time_point> due_;  // of the next frame
};

// Pixels as a capture hands them over: 32 bits each in byte order B, G, R, A
// (or X), rows of `stride` bytes.
struct RgbaPixels {
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    std::size_t stride = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The frame as an I420 sample scaled to `fitted_size`, stamped with the time
// since `started`. Refuses ("invalid-frame-layout") a layout whose rows are
// shorter than the width or whose buffer is shorter than its rows, before
// reading any pixel.
std::expected<GstSample*, std::string> i420_frame(const RgbaPixels& pixels, const CaptureLimits& limits,
                                                  std::chrono::steady_clock::time_point started);

// An I420 frame of a capture fitted to the limits: kept as it is when it
// already has its fitted size, otherwise scaled to it; stamped with the time
// since `started`. Refuses ("invalid-frame-layout") a sample that is not I420.
std::expected<GstSample*, std::string> fitted_i420(GstSample* frame, const CaptureLimits& limits,
                                                   std::chrono::steady_clock::time_point started);

}  // namespace plinthwick::calls
