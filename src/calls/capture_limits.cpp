/*
 * Turns media constraints into capture limits, paces frames to the allowed rate and converts each
 * one to an I420 sample that fits. limits_from and limits_updated produce the CaptureLimits that
 * the other functions take as an argument. Raw pixels go through i420_frame and samples that are
 * already I420 through fitted_i420; both take their size from fitted_size and share one conversion
 * and one stamping helper. The only state kept between frames is the due time in FramePacer.
 */
#include "calls/capture_limits.hpp"

#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace plinthwick::calls {
namespace {

constexpr std::uint32_t kMinSide = 2;
constexpr std::uint32_t kMaxWidth = 3840;
constexpr std::uint32_t kMaxHeight = 2160;
constexpr std::uint32_t kMaxFrameRate = 60;

// A JSON integer may be stored as signed or unsigned, so both are tried. Negative numbers,
// fractions and other types give nothing.
std::optional<std::uint64_t> whole_number(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
    return std::nullopt;
}

// The value a constraint key gives, clamped; none when it gives none.
std::optional<std::uint32_t> constraint_value(const Json& constraints, const char* key, std::uint32_t maximum) {
    if (!constraints.is_object() || !constraints.contains(key)) return std::nullopt;
    const auto& entry = constraints.at(key);
    auto value = whole_number(entry);
    if (!value && entry.is_object()) {
        // "max" wins over "ideal": {"ideal": 1280, "max": 1920} gives 1920. "ideal" counts only
        // when "max" is absent or not a whole number.
        if (entry.contains("max")) value = whole_number(entry.at("max"));
        if (!value && entry.contains("ideal")) value = whole_number(entry.at("ideal"));
    }
    if (!value) return std::nullopt;
    // Clamped in 64 bits before narrowing, so 5,000,000,000 becomes the maximum instead of
    // wrapping. The lower bound of 2 holds for the frame rate as well as for the sides.
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*value, kMinSide, maximum));
}

// Truncates and then clears the lowest bit, so 853.3 becomes 852. I420 stores colour at half the
// width and height, which even sides divide exactly.
std::uint32_t even_side(double side) {
    auto whole = static_cast<std::uint64_t>(std::clamp(side, 0.0, 4294967295.0));
    if (whole < 3) return 2;
    return static_cast<std::uint32_t>(whole & ~std::uint64_t{1});
}

}  // namespace

CaptureLimits limits_updated(CaptureLimits current, const Json& constraints) {
    if (auto width = constraint_value(constraints, "width", kMaxWidth)) current.width = *width;
    if (auto height = constraint_value(constraints, "height", kMaxHeight)) current.height = *height;
    if (auto rate = constraint_value(constraints, "frameRate", kMaxFrameRate)) current.frame_rate = *rate;
    return current;
}

CaptureLimits limits_from(const Json& constraints, bool screen) {
    return limits_updated(screen ? CaptureLimits{1920, 1080, 15} : CaptureLimits{}, constraints);
}

FrameSize fitted_size(std::uint32_t width, std::uint32_t height, const CaptureLimits& limits) {
    // The tighter side sets one factor for both, which keeps the proportions: 1280 × 720 within
    // 320 × 240 gives min(0.25, 0.333), so 320 × 180. A zero side is divided as 1 and comes out as
    // 2.
    double factor = std::min(static_cast<double>(limits.width) / std::max<std::uint32_t>(width, 1),
                             static_cast<double>(limits.height) / std::max<std::uint32_t>(height, 1));
    factor = std::min(factor, 1.0);
    return FrameSize{even_side(width * factor), even_side(height * factor)};
}

// Changes due_ without a lock, so calls on one pacer must not overlap. The first frame is
// admitted, and refused frames leave the schedule as it was.
bool FramePacer::admit(std::chrono::steady_clock::time_point now, std::uint32_t frame_rate) {
    auto interval = std::chrono::nanoseconds(1'000'000'000 / std::max<std::uint32_t>(frame_rate, 1));
    // Frames are due on a fixed schedule; a little slack keeps a source that
    // runs at exactly the rate, with some jitter, from being halved.
    if (due_ && now < *due_ - interval / 10) return false;
    // At 10 frames a second with a frame due at 100 ms, one arriving at 92 ms moves the due time
    // to 200, not 192, so early frames do not raise the rate. After a gap of an interval or more
    // the schedule restarts from now, which avoids a burst of frames catching up.
    due_ = due_ && now - *due_ < interval ? *due_ + interval : now + interval;
    return true;
}

namespace {

// `in` converted (and scaled) into a new I420 buffer of `out`'s size; null when either cannot be mapped.
GstBuffer* converted(GstVideoInfo& in_info, GstBuffer* in, GstVideoInfo& out_info) {
    // The caller keeps its reference to `in` and owns the returned buffer. Each frame is unmapped
    // only if its own mapping succeeded, and the new buffer is released when either failed.
    auto out = gst_buffer_new_allocate(nullptr, out_info.size, nullptr);
    GstVideoFrame in_frame, out_frame;
    bool mapped_in = gst_video_frame_map(&in_frame, &in_info, in, GST_MAP_READ);
    bool mapped_out = mapped_in && gst_video_frame_map(&out_frame, &out_info, out, GST_MAP_WRITE);
    if (mapped_out) {
        auto converter = gst_video_converter_new(&in_info, &out_info, nullptr);
        gst_video_converter_frame(converter, &in_frame, &out_frame);
        gst_video_converter_free(converter);
        gst_video_frame_unmap(&out_frame);
    }
    if (mapped_in) gst_video_frame_unmap(&in_frame);
    if (mapped_out) return out;
    gst_buffer_unref(out);
    return nullptr;
}

// A sample of `buffer` (taken over) stamped with the time since `started`.
GstSample* stamped_sample(GstBuffer* buffer, const GstVideoInfo& info, std::chrono::steady_clock::time_point started) {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    // Writes into the buffer's metadata, so the buffer must not be shared; both callers pass a new
    // one or a copy.
    GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(elapsed.count()) * GST_USECOND;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    auto caps = gst_video_info_to_caps(&info);
    auto sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    // The sample holds its own references to the caps and the buffer, so the local ones are
    // dropped here.
    gst_caps_unref(caps);
    gst_buffer_unref(buffer);
    return sample;
}

}  // namespace

std::expected<GstSample*, std::string> i420_frame(const RgbaPixels& pixels, const CaptureLimits& limits,
                                                  std::chrono::steady_clock::time_point started) {
    // Checked in 64 bits before anything reads the pixels: a source that
    // reports one layout and delivers another must not be read past its end.
    auto rows = static_cast<unsigned __int128>(pixels.stride) * pixels.height;
    // A 1280 × 720 frame needs a stride of at least 5120 and, at that stride, 3,686,400 bytes. The
    // stride is also held to the gint range because GstVideoInfo stores it as one.
    if (!pixels.data || pixels.width == 0 || pixels.height == 0 || pixels.stride < 4ull * pixels.width ||
        pixels.length < rows || pixels.stride > static_cast<std::size_t>(std::numeric_limits<gint>::max()))
        return std::unexpected("invalid-frame-layout");
    GstVideoInfo in_info;
    gst_video_info_set_format(&in_info, GST_VIDEO_FORMAT_BGRA, pixels.width, pixels.height);
    // Must follow set_format, which fills in a stride and size of its own that ignore any padding
    // at the end of the rows.
    in_info.stride[0] = static_cast<gint>(pixels.stride);
    in_info.size = static_cast<gsize>(rows);
    auto size = fitted_size(pixels.width, pixels.height, limits);
    GstVideoInfo out_info;
    gst_video_info_set_format(&out_info, GST_VIDEO_FORMAT_I420, size.width, size.height);
    // Wraps the caller's pixels without copying or taking ownership. They need to stay valid only
    // until this function returns, since the output has its own memory.
    auto in_buffer =
        gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<std::uint8_t*>(pixels.data),
                                    static_cast<gsize>(rows), 0, static_cast<gsize>(rows), nullptr, nullptr);
    auto out_buffer = converted(in_info, in_buffer, out_info);
    gst_buffer_unref(in_buffer);
    if (!out_buffer) return std::unexpected("invalid-frame-layout");
    return stamped_sample(out_buffer, out_info, started);
}

// `frame` is only borrowed: its reference stays with the caller, who also owns the returned
// sample.
std::expected<GstSample*, std::string> fitted_i420(GstSample* frame, const CaptureLimits& limits,
                                                   std::chrono::steady_clock::time_point started) {
    GstVideoInfo in_info;
    auto in_buffer = gst_sample_get_buffer(frame);
    if (!in_buffer || !gst_video_info_from_caps(&in_info, gst_sample_get_caps(frame)) ||
        GST_VIDEO_INFO_FORMAT(&in_info) != GST_VIDEO_FORMAT_I420)
        return std::unexpected("invalid-frame-layout");
    auto size = fitted_size(GST_VIDEO_INFO_WIDTH(&in_info), GST_VIDEO_INFO_HEIGHT(&in_info), limits);
    // Copying the buffer gives it timestamps of its own, so stamping does not alter the incoming
    // frame, while the pixel memory is shared.
    if (size.width == static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&in_info)) &&
        size.height == static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&in_info)))
        return stamped_sample(gst_buffer_copy(in_buffer), in_info, started);  // the same memory
    GstVideoInfo out_info;
    gst_video_info_set_format(&out_info, GST_VIDEO_FORMAT_I420, size.width, size.height);
    auto out_buffer = converted(in_info, in_buffer, out_info);
    if (!out_buffer) return std::unexpected("invalid-frame-layout");
    return stamped_sample(out_buffer, out_info, started);
}

}  // namespace plinthwick::calls
