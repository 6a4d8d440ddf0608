#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

// The camera a capture opens: the first V4L2 capture node, and the format,
// size and frame rate it is asked for. The choice favours 960 × 540 at 24
// frames a second: near that size, never smaller when a larger one exists.
namespace plinthwick::calls {

enum class CameraPixels { Yuyv, Nv12, Mjpeg };

// A frame duration in seconds, numerator / denominator, as V4L2 gives it.
struct FrameInterval {
    std::uint32_t numerator = 1;
    std::uint32_t denominator = 30;
    double seconds() const { return static_cast<double>(numerator) / denominator; }
    friend bool operator==(const FrameInterval&, const FrameInterval&) = default;
};

// What a device offers at one format and size: a list of intervals, or a
// range from `shortest` to `longest` in steps of `step`.
struct CameraMode {
    CameraPixels pixels = CameraPixels::Yuyv;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<FrameInterval> intervals;
    bool is_range = false;
    FrameInterval shortest, longest, step;
};

struct CameraChoice {
    std::string device;  // the node's path
    CameraPixels pixels = CameraPixels::Yuyv;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    FrameInterval interval;
    friend bool operator==(const CameraChoice&, const CameraChoice&) = default;
};

// |height − 540| + |width − 960|, plus 1,000,000 when smaller than
// 960 × 540 in either dimension.
std::uint64_t camera_size_score(std::uint32_t width, std::uint32_t height);

// The interval of `mode` nearest 1/24 s.
FrameInterval nearest_interval(const CameraMode& mode);

// The best of `modes` by size score; at one size, a format that reaches 24
// frames a second beats one that does not (an MJPG camera on USB 2 often
// streams YUYV at its larger sizes only slowly), then uncompressed beats MJPG.
// Empty when there is none.
std::expected<CameraChoice, std::string> choose_camera_mode(const std::vector<CameraMode>& modes);

// Opens the first capture node under `devices` (video0, video1, ... in
// order), reads what it offers and chooses. "NotFoundError: no camera
// detected" when there is none; "NotReadableError: ..." when the node has no
// format the capture can read.
std::expected<CameraChoice, std::string> find_default_camera(const std::filesystem::path& devices = "/dev");

// The GStreamer caps (and decoder) that put the chosen mode between v4l2src
// and the conversion to BGRA; built from numbers only.
std::string camera_caps_description(const CameraChoice& choice);

}  // namespace plinthwick::calls
