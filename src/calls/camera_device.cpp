/*
 * Finds the camera to capture from and picks its pixel format, size and frame interval through
 * V4L2 queries. find_default_camera walks the numbered video nodes, and the first one that opens
 * as a capture device settles the result; its formats, sizes and intervals are flattened into a
 * list of CameraMode. choose_camera_mode ranks that list without touching the device, and
 * camera_caps_description turns the winner into pipeline text. No state is kept between calls.
 */
#include "calls/camera_device.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <tuple>

#include "common/fd_io.hpp"

namespace plinthwick::calls {
namespace {

constexpr std::uint32_t kPreferredWidth = 960;
constexpr std::uint32_t kPreferredHeight = 540;
// Outweighs the distance of ordinary sizes, so a larger size beats a smaller one that is nearer:
// 1280 × 720 scores 320 + 180 = 500, while 640 × 480 scores 320 + 60 + 1,000,000.
constexpr std::uint64_t kSmallerPenalty = 1'000'000;
constexpr double kTargetSeconds = 1.0 / 24;
// Absorbs floating-point rounding only: 1001/24000 s is about 0.00004 s longer than 1/24 s and
// still counts as slow.
constexpr double kRateTolerance = 1e-9;

// Retries when a signal interrupts the call. Any other failure comes back as -1, which the
// enumeration loops below take as the end of their list.
int xioctl(int fd, unsigned long request, void* argument) {
    int result;
    do result = ::ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

// The divisor is zero only for 0/0, which becomes the default interval. Dividing comes before the
// narrowing to 32 bits, so 400/10000 is stored as 1/25.
FrameInterval reduced(std::uint64_t numerator, std::uint64_t denominator) {
    auto divisor = std::gcd(numerator, denominator);
    if (divisor == 0) return {};
    return {static_cast<std::uint32_t>(numerator / divisor), static_cast<std::uint32_t>(denominator / divisor)};
}

// A range's interval nearest the target: the target itself where the range
// is continuous, else the nearest step, each kept inside the range.
FrameInterval nearest_in_range(const CameraMode& mode) {
    if (kTargetSeconds <= mode.shortest.seconds()) return mode.shortest;
    if (kTargetSeconds >= mode.longest.seconds()) return mode.longest;
    // A zero step marks a continuous range (read_intervals stores 0/1). It has to be caught here,
    // because the next line divides by the step.
    if (mode.step.numerator == 0 || mode.step.denominator == 0) return {1, 24};
    auto steps = std::llround((kTargetSeconds - mode.shortest.seconds()) / mode.step.seconds());
    // shortest + steps × step, as one fraction
    std::uint64_t numerator = std::uint64_t{mode.shortest.numerator} * mode.step.denominator +
                              static_cast<std::uint64_t>(steps) * mode.step.numerator * mode.shortest.denominator;
    std::uint64_t denominator = std::uint64_t{mode.shortest.denominator} * mode.step.denominator;
    // With shortest and step both 1/100, (0.0417 − 0.01) / 0.01 rounds to 3 steps, and (100 + 300)
    // / 10000 reduces to 1/25.
    auto candidate = reduced(numerator, denominator);
    // Rounding to the nearest step can pass the end of a range whose length is not a whole number
    // of steps.
    return candidate.seconds() > mode.longest.seconds() ? mode.longest : candidate;
}

// The last tie-break in choose_camera_mode; the lower rank wins.
int pixels_rank(CameraPixels pixels) {
    switch (pixels) {
        case CameraPixels::Yuyv:
            return 0;
        case CameraPixels::Nv12:
            return 1;
        case CameraPixels::Mjpeg:
            return 2;
    }
    return 3;
}

std::optional<CameraPixels> readable_pixels(std::uint32_t fourcc) {
    switch (fourcc) {
        case V4L2_PIX_FMT_YUYV:
            return CameraPixels::Yuyv;
        case V4L2_PIX_FMT_NV12:
            return CameraPixels::Nv12;
        case V4L2_PIX_FMT_MJPEG:
        case V4L2_PIX_FMT_JPEG:
            return CameraPixels::Mjpeg;
        default:
            return std::nullopt;
    }
}

FrameInterval interval_of(const v4l2_fract& fraction) {
    return {fraction.numerator, fraction.denominator};
}

// The driver answers for one format and size, so `mode` must already hold its width and height.
// When nothing is reported the list stays empty and is_range false, and read_sizes drops the mode.
void read_intervals(int fd, std::uint32_t fourcc, CameraMode& mode) {
    v4l2_frmivalenum interval{};
    interval.pixel_format = fourcc;
    interval.width = mode.width;
    interval.height = mode.height;
    for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (interval.discrete.denominator) mode.intervals.push_back(interval_of(interval.discrete));
            continue;
        }
        // One entry describes the whole range, so reading stops after it.
        mode.is_range = true;
        mode.shortest = interval_of(interval.stepwise.min);
        mode.longest = interval_of(interval.stepwise.max);
        mode.step =
            interval.type == V4L2_FRMIVAL_TYPE_CONTINUOUS ? FrameInterval{0, 1} : interval_of(interval.stepwise.step);
        return;
    }
}

// Stepwise sizes are read at their two ends: the scoring only ever wants the
// size nearest 960 × 540, and the smallest at least that large is an end or
// lies near one.
void read_sizes(int fd, std::uint32_t fourcc, CameraPixels pixels, std::vector<CameraMode>& modes) {
    v4l2_frmsizeenum size{};
    size.pixel_format = fourcc;
    auto add = [&](std::uint32_t width, std::uint32_t height) {
        CameraMode mode{pixels, width, height};
        read_intervals(fd, fourcc, mode);
        if (mode.is_range || !mode.intervals.empty()) modes.push_back(std::move(mode));
    };
    for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            add(size.discrete.width, size.discrete.height);
            continue;
        }
        // The preferred size is pulled into the range: 320 × 240 to 1920 × 1080 gives 960 × 540,
        // and the largest size is added after it as a second candidate.
        auto width = std::clamp(kPreferredWidth, size.stepwise.min_width, size.stepwise.max_width);
        auto height = std::clamp(kPreferredHeight, size.stepwise.min_height, size.stepwise.max_height);
        add(width, height);
        add(size.stepwise.max_width, size.stepwise.max_height);
        return;
    }
}

std::vector<CameraMode> read_modes(int fd) {
    std::vector<CameraMode> modes;
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (format.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
        if (auto pixels = readable_pixels(format.pixelformat)) read_sizes(fd, format.pixelformat, *pixels, modes);
    }
    return modes;
}

bool is_capture_node(int fd) {
    v4l2_capability capability{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) return false;
    // `capabilities` covers the whole physical device, so a node that carries only metadata would
    // look like a capture node too; `device_caps`, where the driver fills it, describes this node
    // alone.
    auto caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// video0, video1, ... in the order of their numbers.
std::vector<std::filesystem::path> video_nodes(const std::filesystem::path& devices) {
    // Sorted by number and not by name, so that video2 comes before video10.
    std::vector<std::pair<unsigned long, std::filesystem::path>> found;
    std::error_code error;
    // With the error code passed, a directory that cannot be opened gives no entries instead of
    // throwing, and the result is an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
        auto name = entry.path().filename().string();
        // A bare "video" must be skipped here: all_of accepts an empty string, and stoul would
        // then throw.
        if (!name.starts_with("video") || name.size() == 5) continue;
        auto digits = name.substr(5);
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
        found.emplace_back(std::stoul(digits), entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> nodes;
    for (auto& [number, path] : found) nodes.push_back(std::move(path));
    return nodes;
}

}  // namespace

std::uint64_t camera_size_score(std::uint32_t width, std::uint32_t height) {
    // Subtracts the smaller from the larger, since an unsigned difference would wrap below zero.
    auto distance = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; };
    std::uint64_t score = distance(height, kPreferredHeight) + distance(width, kPreferredWidth);
    if (width < kPreferredWidth || height < kPreferredHeight) score += kSmallerPenalty;
    return score;
}

// Of two intervals equally near, the first listed wins. A mode with neither range nor list gets
// 1/24.
FrameInterval nearest_interval(const CameraMode& mode) {
    if (mode.is_range) return nearest_in_range(mode);
    if (mode.intervals.empty()) return {1, 24};
    return *std::min_element(mode.intervals.begin(), mode.intervals.end(), [](const auto& a, const auto& b) {
        return std::abs(a.seconds() - kTargetSeconds) < std::abs(b.seconds() - kTargetSeconds);
    });
}

std::expected<CameraChoice, std::string> choose_camera_mode(const std::vector<CameraMode>& modes) {
    std::optional<CameraChoice> best;
    std::tuple<std::uint64_t, bool, int> best_key;
    for (const auto& mode : modes) {
        if (mode.width == 0 || mode.height == 0) continue;
        auto interval = nearest_interval(mode);
        bool slow = interval.seconds() > kTargetSeconds + kRateTolerance;
        // Compared left to right, lower first. At 1280 × 720, YUYV at 10 frames a second gives
        // (500, true, 0) and MJPEG at 30 gives (500, false, 2), so MJPEG wins before the format
        // rank is looked at.
        std::tuple key{camera_size_score(mode.width, mode.height), slow, pixels_rank(mode.pixels)};
        // An equal key does not replace the best, so the mode the driver listed first is kept.
        if (best && key >= best_key) continue;
        // The device path stays empty here; find_default_camera fills it in.
        best = CameraChoice{"", mode.pixels, mode.width, mode.height, interval};
        best_key = key;
    }
    if (!best) return std::unexpected("NotReadableError: the camera offers no format the capture can read");
    return *best;
}

std::expected<CameraChoice, std::string> find_default_camera(const std::filesystem::path& devices) {
    std::string unopened;
    for (const auto& node : video_nodes(devices)) {
        Fd fd(::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) {
            // Only the first failure is kept, and it is reported only if no later node turns out
            // to be a capture device.
            if (unopened.empty()) unopened = node.string() + ": " + std::strerror(errno);
            continue;
        }
        if (!is_capture_node(fd.get())) continue;
        // The first capture node ends the search even when it has no readable format; later
        // cameras are not tried.
        auto choice = choose_camera_mode(read_modes(fd.get()));
        if (choice) choice->device = node.string();
        return choice;
    }
    if (!unopened.empty())
        return std::unexpected("NotReadableError: the camera could not be opened (" + unopened + ")");
    return std::unexpected("NotFoundError: no camera detected");
}

// The frame rate is the interval turned over, so 1/30 s is written as framerate=30/1. The MJPEG
// text adds a decoder, so that each format leaves this stage as raw video.
std::string camera_caps_description(const CameraChoice& choice) {
    auto size = ",width=" + std::to_string(choice.width) + ",height=" + std::to_string(choice.height) +
                ",framerate=" + std::to_string(choice.interval.denominator) + "/" +
                std::to_string(choice.interval.numerator);
    switch (choice.pixels) {
        case CameraPixels::Yuyv:
            return "video/x-raw,format=YUY2" + size;
        case CameraPixels::Nv12:
            return "video/x-raw,format=NV12" + size;
        case CameraPixels::Mjpeg:
            return "image/jpeg" + size + " ! jpegdec";
    }
    return {};
}

}  // namespace plinthwick::calls
