/*
 * Checks how capture constraints become size and rate limits, and how frames are brought within
 * them. The table tests call the single steps directly: constraints to limits, frame size to sent
 * size, raw frames to a fitted I420 sample, timestamps to admitted frames. One test then sends new
 * constraints through NativeCalls to a running track and watches the width that a subscriber sees,
 * and the last one drives the stall watcher with a feed that gets no samples.
 */
#include "calls/capture_limits.hpp"

#include <gtest/gtest.h>
#include <gst/video/video.h>

#include <thread>
#include <vector>

#include "calls/gst_util.hpp"
#include "test_support.hpp"

namespace plinthwick::calls {
namespace {

// A bare number or a max sets a limit, and max wins over ideal: a height with max 720 and ideal
// 480 gives 720, while a frameRate with just ideal 30 gives 30. Fractions, negatives, strings and
// objects holding only min and exact fall back to the defaults, 320x240 at 12 for a camera and
// 1920x1080 at 15 for a screen. Usable numbers are clamped, so 0 and 1 become 2, and 10000x10000
// at 500 becomes 3840x2160 at 60.
TEST(CaptureLimitsTest, ConstraintsGiveClampedLimits) {
    struct Case {
        Json constraints;
        bool screen;
        CaptureLimits expected;
    };
    for (const auto& [constraints, screen, expected] : {
             Case{Json::object(), false, {320, 240, 12}},
             Case{nullptr, true, {1920, 1080, 15}},
             Case{{{"width", 1280}, {"height", {{"max", 720}, {"ideal", 480}}}, {"frameRate", {{"ideal", 30}}}},
                  false,
                  {1280, 720, 30}},
             Case{{{"width", 29.97}}, false, {320, 240, 12}},
             Case{{{"width", -5}}, false, {320, 240, 12}},
             Case{{{"width", "1280"}}, false, {320, 240, 12}},
             Case{{{"width", {{"min", 640}, {"exact", 640}}}}, false, {320, 240, 12}},
             Case{{{"width", 0}, {"height", 1}}, false, {2, 2, 12}},
             Case{{{"width", 10000}, {"height", 10000}, {"frameRate", 500}}, true, {3840, 2160, 60}},
         })
        EXPECT_EQ(limits_from(constraints, screen), expected) << constraints.dump();
    EXPECT_EQ(limits_updated({640, 480, 30}, {{"frameRate", 5}}), (CaptureLimits{640, 480, 5}))
        << "a key not given keeps the current value";
}

// Both sides are scaled by the smaller of the two ratios, never above 1, then made even and at
// least 2. For 1920x1080 within 1280x540 the ratios are 0.67 and 0.5, so 0.5 gives 960x540. Within
// 2x2, 640x480 would come to 2x1.5, which is raised to 2x2.
TEST(CaptureLimitsTest, FramesShrinkToFitAndStayEven) {
    struct Case {
        FrameSize frame;
        CaptureLimits limits;
        FrameSize sent;
    };
    for (const auto& [frame, limits, sent] : {
             Case{{1920, 1080}, {960, 540, 15}, {960, 540}},
             Case{{1920, 1080}, {1280, 540, 15}, {960, 540}},
             Case{{1920, 1080}, {3840, 2160, 15}, {1920, 1080}},
             Case{{1919, 1079}, {3840, 2160, 15}, {1918, 1078}},
             Case{{640, 480}, {2, 2, 15}, {2, 2}},
         })
        EXPECT_EQ(fitted_size(frame.width, frame.height, limits), sent) << frame.width << "x" << frame.height;
}

// The buffer holds 128 bytes, two rows of 16 four-byte pixels. The stride of 2^62 is chosen for
// the multiplication: times 4 rows it is 2^64, which wraps to 0 in a 64-bit size and would pass a
// plain comparison with the length.
TEST(CaptureLimitsTest, ALayoutThatDoesNotHoldItsRowsIsRefusedBeforeReading) {
    ASSERT_TRUE(init_media_library(false));
    const std::vector<std::uint8_t> pixels(16 * 4 * 2, 0);
    struct Case {
        std::size_t length;
        std::size_t stride;
        std::uint32_t width;
        std::uint32_t height;
    };
    for (const auto& [length, stride, width, height] : {
             Case{pixels.size(), 15 * 4, 16, 2},      // rows shorter than the width
             Case{pixels.size() - 1, 16 * 4, 16, 2},  // buffer shorter than its rows
             Case{pixels.size(), 16 * 4, 16, 3},      // one row more than delivered
             Case{pixels.size(), 1ull << 62, 16, 4},  // a stride whose rows overflow
             Case{pixels.size(), 16 * 4, 0, 2},
         })
        EXPECT_EQ(i420_frame({pixels.data(), length, stride, width, height}, {3840, 2160, 30},
                             std::chrono::steady_clock::now())
                      .error(),
                  "invalid-frame-layout")
            << stride << " " << length << " " << width << "x" << height;
}

TEST(CaptureLimitsTest, APaddedBgraFrameBecomesScaledI420) {
    ASSERT_TRUE(init_media_library(false));
    // 8 x 4 pure red with 16 padding bytes per row, which must not be read as pixels.
    const std::size_t stride = 8 * 4 + 16;
    // Filling with 0xff first leaves the padding white, so a reader that took the 48-byte rows for
    // packed 32-byte ones would mix white into the red.
    std::vector<std::uint8_t> pixels(stride * 4, 0xff);
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t x = 0; x < 8; ++x) {
            auto* pixel = &pixels[row * stride + x * 4];
            pixel[0] = 0, pixel[1] = 0, pixel[2] = 255, pixel[3] = 255;  // B G R A
        }
    auto frame = i420_frame({pixels.data(), pixels.size(), stride, 8, 4}, {4, 4, 30}, std::chrono::steady_clock::now());
    ASSERT_TRUE(frame) << frame.error();
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(*frame)));
    EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_I420);
    EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), 4);
    EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), 2);
    GstVideoFrame video;
    ASSERT_TRUE(gst_video_frame_map(&video, &info, gst_sample_get_buffer(*frame), GST_MAP_READ));
    auto y = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 0));
    auto v = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 2));
    // BT.601 red: Y about 81, V about 240, every pixel alike (no padding mixed in).
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(y[x], 81, 3) << x;
    EXPECT_NEAR(v[0], 240, 3);
    gst_video_frame_unmap(&video);
    gst_sample_unref(*frame);
}

// A capture's I420 frame: kept as it is (the same memory) at its fitted size, scaled when larger than the
// limits, refused in any other format.
TEST(CaptureLimitsTest, AnI420FrameIsKeptAtItsFittedSizeAndScaledOtherwise) {
    ASSERT_TRUE(init_media_library(false));
    // The sample takes its own references to the buffer and the caps, so the local ones are
    // dropped and the caller is left with one sample to unref.
    auto frame_of = [](GstVideoFormat format, int width, int height) {
        GstVideoInfo info;
        gst_video_info_set_format(&info, format, width, height);
        auto buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
        gst_buffer_memset(buffer, 0, 0x80, info.size);
        auto caps = gst_video_info_to_caps(&info);
        auto sample = gst_sample_new(buffer, caps, nullptr, nullptr);
        gst_caps_unref(caps);
        gst_buffer_unref(buffer);
        return sample;
    };
    auto size_of = [](GstSample* sample) {
        GstVideoInfo info;
        gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
        return std::pair{GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
    };
    auto started = std::chrono::steady_clock::now();

    auto fitting = frame_of(GST_VIDEO_FORMAT_I420, 640, 360);
    // The result carries its own reference and the input stays with the caller: `fitting` is used
    // again below, after `kept` has been released.
    auto kept = fitted_i420(fitting, {1280, 720, 30}, started);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(size_of(*kept), (std::pair{640, 360}));
    EXPECT_EQ(gst_buffer_peek_memory(gst_sample_get_buffer(*kept), 0),
              gst_buffer_peek_memory(gst_sample_get_buffer(fitting), 0));
    gst_sample_unref(*kept);

    auto scaled = fitted_i420(fitting, {320, 320, 30}, started);
    ASSERT_TRUE(scaled) << scaled.error();
    EXPECT_EQ(size_of(*scaled), (std::pair{320, 180}));
    gst_sample_unref(*scaled);
    gst_sample_unref(fitting);

    auto bgra = frame_of(GST_VIDEO_FORMAT_BGRA, 64, 36);
    EXPECT_EQ(fitted_i420(bgra, {1280, 720, 30}, started).error(), "invalid-frame-layout");
    gst_sample_unref(bgra);
}

// Timestamps are computed, not waited for. A source of 60 under a limit of 5 leaves 10 frames, or
// 11 with one at the edge. At 30 under 30 the early odd frames make gaps of about 31.3 and 35.3 ms
// around the nominal 33.3, and still all 60 have to pass, so the pacer can't simply demand a full
// interval since the last admitted frame.
TEST(CaptureLimitsTest, TheRateDropsFramesThatComeTooSoon) {
    struct Case {
        int source_rate;
        std::uint32_t limit;
        int jitter_us;  // every other frame this much early
        int admitted_min, admitted_max;
    };
    // Two seconds of frames from the source each time.
    for (const auto& [source_rate, limit, jitter_us, admitted_min, admitted_max] : {
             Case{60, 5, 0, 10, 11},
             Case{30, 30, 2000, 60, 60},
             Case{30, 15, 2000, 30, 31},
         }) {
        FramePacer pacer;
        auto start = std::chrono::steady_clock::now();
        int admitted = 0;
        for (int frame = 0; frame < 2 * source_rate; ++frame) {
            auto at = std::chrono::microseconds(frame * 1'000'000 / source_rate - (frame % 2 ? jitter_us : 0));
            admitted += pacer.admit(start + at, limit) ? 1 : 0;
        }
        EXPECT_GE(admitted, admitted_min) << source_rate << " under " << limit;
        EXPECT_LE(admitted, admitted_max) << source_rate << " under " << limit;
    }
}

TEST(CaptureLimitsTest, NewConstraintsReachARunningTrack) {
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>())};
    auto info = calls.engine()->open_local_track(SourceSpec{SourceKind::TestVideo, {}, 640, 360, 30});
    ASSERT_TRUE(info) << info.error();
    auto id = (*info)["id"].get<std::string>();
    auto feed = *calls.engine()->track(id);
    std::atomic<int> width = 0;
    auto watching = feed->subscribe([&](GstSample* sample) {
        gint seen = 0;
        gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "width", &seen);
        width = seen;
    });
    ASSERT_TRUE(testing::eventually([&] { return width == 640; }));
    ASSERT_TRUE(calls.native_media_constraints({{"id", id}, {"constraints", {{"width", 320}}}}));
    EXPECT_TRUE(testing::eventually([&] { return width == 320; }));
    // The callback writes to a local variable, so it is removed before that variable goes out of
    // scope.
    feed->unsubscribe(watching);
    EXPECT_EQ(calls.native_media_constraints({{"id", "gone"}, {"constraints", Json::object()}}).error(),
              "media-track-ended");
}

}  // namespace
}  // namespace plinthwick::calls

namespace plinthwick::calls {
namespace {

// The first flag is checked as soon as the count reads 1, so it has to be set before the callback
// runs. For the second watch the flag is raised by the test, and after twice the 300 ms limit
// neither count may have moved: no stall for a removed track, no repeat for the stopped one.
TEST(StallWatchTest, AFeedThatGoesQuietIsStoppedOnceAndAStoppedOneIsLeftAlone) {
    auto feed = std::make_shared<TrackFeed>("video");
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> stalls = 0;
    watch_for_stall(feed, stop, std::chrono::milliseconds(300), [&] { ++stalls; });
    ASSERT_TRUE(testing::eventually([&] { return stalls == 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(*stop);

    auto quiet = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> quiet_stalls = 0;
    watch_for_stall(feed, quiet, std::chrono::milliseconds(300), [&] { ++quiet_stalls; });
    *quiet = true;  // the track was removed first
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(quiet_stalls, 0);
    EXPECT_EQ(stalls, 1);
}

}  // namespace
}  // namespace plinthwick::calls
