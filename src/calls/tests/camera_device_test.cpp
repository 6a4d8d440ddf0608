/*
 * Tests how a camera mode and frame interval are chosen, how the choice becomes a GStreamer
 * description, and what happens when no camera is found. The choice tests are tables of named
 * cases, and the name is printed on failure. No camera is needed: modes are built by hand, a test
 * source feeds the pipeline and a temporary folder replaces the device folder. The pipeline test
 * does need the GStreamer plugins it names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <gst/gst.h>

#include "calls/camera_device.hpp"

namespace plinthwick::calls {
namespace {

// The default interval is 30 fps, so cases that leave it out differ only in size or pixel format.
CameraMode discrete(CameraPixels pixels, std::uint32_t width, std::uint32_t height,
                    std::vector<FrameInterval> intervals = {{1, 30}}) {
    return CameraMode{pixels, width, height, std::move(intervals)};
}

// Intervals are seconds per frame, so the shortest is the fastest rate. The default step of 0
// stands for a continuous range.
CameraMode range(FrameInterval shortest, FrameInterval longest, FrameInterval step = {0, 1}) {
    CameraMode mode{CameraPixels::Yuyv, 1280, 720};
    mode.is_range = true;
    mode.shortest = shortest;
    mode.longest = longest;
    mode.step = step;
    return mode;
}

TEST(CameraChoiceTest, TheSizeNearestTheTargetAndNotSmallerWins) {
    using enum CameraPixels;
    struct Case {
        const char* name;
        std::vector<CameraMode> modes;
        std::uint32_t width, height;
        CameraPixels pixels;
    };
    const Case cases[] = {
        {"720p beats VGA and 1080p (score 500)",
         {discrete(Yuyv, 640, 480), discrete(Yuyv, 1280, 720), discrete(Yuyv, 1920, 1080)},
         1280,
         720,
         Yuyv},
        {"a camera with only VGA is still used", {discrete(Yuyv, 640, 480)}, 640, 480, Yuyv},
        {"at one size a format reaching 24 fps beats a slow one",
         {discrete(Yuyv, 1280, 720, {{1, 10}, {1, 5}}), discrete(Mjpeg, 1280, 720, {{1, 30}})},
         1280,
         720,
         Mjpeg},
        {"at one size and rate uncompressed beats MJPG",
         {discrete(Mjpeg, 1280, 720), discrete(Yuyv, 1280, 720)},
         1280,
         720,
         Yuyv},
        {"a better size beats a faster format",
         {discrete(Yuyv, 960, 540, {{1, 5}}), discrete(Mjpeg, 1920, 1080)},
         960,
         540,
         Yuyv},
    };
    for (const auto& c : cases) {
        auto chosen = choose_camera_mode(c.modes);
        // Must be an ASSERT, because the lines below dereference the choice.
        ASSERT_TRUE(chosen) << c.name;
        EXPECT_EQ(chosen->width, c.width) << c.name;
        EXPECT_EQ(chosen->height, c.height) << c.name;
        EXPECT_EQ(chosen->pixels, c.pixels) << c.name;
    }
    // The expected scores fit a target of 960x540: 1280x720 is over by 320 and 180, which makes
    // 500. 640x480 is short by 320 and 60 and carries a further million, so any size that is large
    // enough wins over it unless it is enormous.
    EXPECT_EQ(camera_size_score(1280, 720), 500u);
    EXPECT_EQ(camera_size_score(640, 480), 1'000'000u + 60 + 320);
    EXPECT_FALSE(choose_camera_mode({}));
}

TEST(CameraChoiceTest, TheFrameIntervalNearestOneTwentyFourthIsAsked) {
    struct Case {
        const char* name;
        CameraMode mode;
        FrameInterval expected;
    };
    // The target is 1/24 s, about 0.0417. Of the discrete intervals 1/25 (0.04) is nearest, ahead
    // of 1/30 (0.033) and 1/15 (0.067). A range that misses the target gives its nearer end, and
    // steps of 0.01 offer 0.04 and 0.05, of which 0.04 is closer.
    const Case cases[] = {
        {"discrete 30/25/15 fps gives 25",
         discrete(CameraPixels::Yuyv, 1280, 720, {{1, 30}, {1, 25}, {1, 15}}),
         {1, 25}},
        {"a continuous 15-30 fps range gives 24", range({1, 30}, {1, 15}), {1, 24}},
        {"a range of 30 fps and faster gives its slowest rate", range({1, 60}, {1, 30}), {1, 30}},
        {"a range slower than 24 fps gives its fastest rate", range({1, 10}, {1, 5}), {1, 10}},
        {"a stepwise range gives its nearest step", range({1, 100}, {1, 10}, {1, 100}), {1, 25}},
    };
    for (const auto& c : cases) EXPECT_EQ(nearest_interval(c.mode), c.expected) << c.name;
}

TEST(CameraChoiceTest, CapsNameTheChosenModeAndDecodeMjpg) {
    EXPECT_EQ(camera_caps_description({"/dev/video0", CameraPixels::Yuyv, 1280, 720, {1, 24}}),
              "video/x-raw,format=YUY2,width=1280,height=720,framerate=24/1");
    // A frame rate is the interval turned over, so 1001/30000 s becomes 30000/1001. The decoder is
    // part of the text, so what follows it gets raw video in either case.
    EXPECT_EQ(camera_caps_description({"/dev/video0", CameraPixels::Mjpeg, 960, 540, {1001, 30000}}),
              "image/jpeg,width=960,height=540,framerate=30000/1001 ! jpegdec");
}

// The caps plug into a real pipeline: a test source stands in for the
// camera (through an encoder where the camera would send JPEG).
TEST(CameraChoiceTest, TheChosenCapsStreamThroughARealPipeline) {
    gst_init(nullptr, nullptr);
    for (auto pixels : {CameraPixels::Yuyv, CameraPixels::Nv12, CameraPixels::Mjpeg}) {
        CameraChoice choice{"", pixels, 320, 180, {1, 24}};
        std::string encoder = pixels == CameraPixels::Mjpeg ? " ! jpegenc" : "";
        // Three buffers make the source end by itself; without that limit no end-of-stream message
        // would come and the wait below would time out.
        auto description = "videotestsrc num-buffers=3" + encoder + " ! " + camera_caps_description(choice) +
                           " ! videoconvert ! video/x-raw,format=BGRA ! fakesink";
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
        ASSERT_NE(pipeline, nullptr) << (error ? error->message : description);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        // Caps that do not fit together show up as an error message, so the wait takes both kinds
        // and the check after it tells them apart.
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, 10 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        ASSERT_NE(message, nullptr) << description;
        EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_EOS) << description;
        gst_message_unref(message);
        gst_object_unref(bus);
        // GStreamer requires the NULL state before the last reference to a pipeline is dropped.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

// Nodes that are not V4L2 capture devices (here plain files) are passed over.
TEST(CameraChoiceTest, WithoutACaptureNodeNoCameraIsDetected) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/plinthwick-camera-test.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // The empty folder is checked first, then the same folder with unusable entries, and both must
    // give the same error.
    EXPECT_EQ(find_default_camera(folder).error(), "NotFoundError: no camera detected");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next search.
    std::ofstream(std::string(folder) + "/video0") << "not a device";
    std::ofstream(std::string(folder) + "/videoX") << "not a node name";
    EXPECT_EQ(find_default_camera(folder).error(), "NotFoundError: no camera detected");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace plinthwick::calls
