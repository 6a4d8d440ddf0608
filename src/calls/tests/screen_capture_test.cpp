/*
 * Runs a screen capture from listing to delivered frames through the same command calls the page
 * uses, then reads the resulting track's feed directly to check frame size and rate.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "test_support.hpp"

namespace plinthwick::calls {
namespace {

using testing::value_of;

// The test command runs these under Xvfb; the X server's screen is captured
// with ximagesrc.
TEST(ScreenCaptureTest, TheChosenScreenIsListedCapturedFittedAndPaced) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>())};
    auto sources = value_of(calls.native_screen_sources(Json::object()));
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sources[0]["kind"], "screen");
    EXPECT_EQ(sources[0]["id"], "0");

    auto capture = [&](Json args) { return testing::answer_of(calls, &NativeCalls::native_screen_capture, args); };
    // A well-formed id that matches no listed source is refused by name, distinct from the missing
    // choice below.
    EXPECT_EQ(capture({{"sourceId", "987654321"}, {"constraints", Json::object()}}).error(), "NotFoundError");
    // Without the user's choice nothing is shared: X11 has no picker of its own.
    EXPECT_EQ(capture({{"sourceId", nullptr}, {"constraints", Json::object()}}).error(), "NotAllowedError");
    auto info = capture({{"sourceId", "0"}, {"constraints", {{"width", 800}, {"frameRate", 5}}}});
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(value_of(info)["kind"], "video");
    auto feed = *calls.engine()->track(value_of(info)["id"].get<std::string>());

    // Written by the subscriber and polled by this thread, hence atomic; 0 means no frame has been
    // seen yet.
    std::atomic<int> width = 0;
    auto watching = feed->subscribe([&](GstSample* sample) {
        gint seen = 0;
        gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "width", &seen);
        width = seen;
    });
    // Counting starts only after a first frame, so start-up time can't make the pacing check pass.
    ASSERT_TRUE(testing::eventually([&] { return width > 0; }));
    EXPECT_LE(width, 800) << "fitted within the limits";
    auto before = feed->samples_published();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // One second at 5 frames gives 5; the other 2 allow for a sleep that overruns.
    EXPECT_LE(feed->samples_published() - before, 7u) << "paced to about 5 frames a second";
    // The subscriber holds a reference to the local `width`, so it is removed before that goes out
    // of scope.
    feed->unsubscribe(watching);
}

}  // namespace
}  // namespace plinthwick::calls
