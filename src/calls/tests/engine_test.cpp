/*
 * Exercises the engine through the NativeCalls commands, mostly on test sources instead of real
 * devices, and checks both the answers and what is left behind. Peers, chat channels and tracks
 * are opened, misused, closed or reset; track ids, audio user counts and events then show whether
 * a failed or ended one has let go of what it held. Later groups cover captures cut short by a
 * reset or a denied permission, and the JPEG stills that a preview makes from a track's frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "calls/gst_util.hpp"
#include "calls/pending_capture.hpp"
#include "calls/track_feed.hpp"
#include "calls/video_preview.hpp"
#include "test_support.hpp"

namespace plinthwick::calls {
namespace {

using testing::RecordingChannel;
using testing::RecordingSink;
using testing::value_of;

// Gives each test its own engine, with the sink taking the engine's reports and `events` handed to
// the peers that open() creates. The sink is declared before `calls` because members are
// initialised in that order and the engine is created from it.
class EngineTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    NativeCalls calls{Engine::create(sink, EngineOptions{{"127.0.0.1"}})};
    std::shared_ptr<RecordingChannel> events = std::make_shared<RecordingChannel>();

    ipc::CommandResult open(const std::string& id, Json extra = Json::object()) {
        Json args{{"id", id}, {"iceServers", Json::array()}};
        args.update(extra);
        return calls.native_peer_open(args, events);
    }
    std::string error_of(const ipc::CommandResult& result) {
        return result ? std::string("(no error)") : result.error().message;
    }
};

// Reset must not start the runtime just to have something to clear.
TEST_F(EngineTest, ResetOnAnEmptyEngineAnswersNullTwice) {
    EXPECT_EQ(value_of(calls.native_calls_reset(Json::object())), Json(nullptr));
    EXPECT_EQ(value_of(calls.native_calls_reset(Json::object())), Json(nullptr));
    EXPECT_FALSE(calls.engine()->has_runtime());
}

// The preparation runs in the background while the first call may already
// start: it leaves the runtime to that first use, and the engine may go
// before it has finished.
TEST_F(EngineTest, PreparingAheadLeavesTheRuntimeToTheFirstCall) {
    calls.engine()->prepare();
    calls.engine()->prepare();
    EXPECT_FALSE(calls.engine()->has_runtime());
    EXPECT_EQ(value_of(calls.native_calls_diagnostics(Json::object()))["audio"], Json(nullptr));
    ASSERT_TRUE(open("p", {{"dataOnly", true}}));
    ASSERT_TRUE(calls.native_peer_data({{"id", "p"}, {"operation", "open"}}));
    EXPECT_TRUE(testing::peer_sdp(calls, {{"id", "p"}, {"operation", "offer"}, {"gather", false}}));
}

// The list names elements that must exist, and the first call fails on its second entry. If that
// failure were remembered, the next call would fail as well, although it doesn't ask for the
// missing element.
TEST(MediaLibraryTest, AFailedStartIsNotKept) {
    EXPECT_EQ(init_media_library(false, {"webrtcbin", "no-such-element"}).error(),
              "missing media element no-such-element");
    EXPECT_TRUE(init_media_library(true));
}

// An unknown id counts as closed for the SDP and ICE commands, as missing for the data command,
// and as no error for close, which may therefore be repeated. An id in use can't be opened again
// until closing frees it. Neither opening nor a requested close sends a message to the peer's
// channel.
TEST_F(EngineTest, PeerLookupErrors) {
    Json sdp_args{{"id", "nobody"}, {"operation", "offer"}, {"gather", false}};
    EXPECT_EQ(error_of(testing::peer_sdp(calls, sdp_args)), "native-peer-closed");
    EXPECT_EQ(error_of(testing::peer_ice(calls, {{"id", "nobody"}, {"candidate", {{"candidate", "x"}}}})),
              "native-peer-closed");
    EXPECT_EQ(error_of(calls.native_peer_data({{"id", "nobody"}, {"operation", "open"}})), "native-peer-missing");
    EXPECT_EQ(value_of(calls.native_peer_close({{"id", "nobody"}})), Json(nullptr));

    ASSERT_TRUE(open("p"));
    EXPECT_EQ(error_of(open("p")), "native-peer-exists");
    EXPECT_EQ(value_of(calls.native_peer_close({{"id", "p"}})), Json(nullptr));
    EXPECT_EQ(value_of(calls.native_peer_close({{"id", "p"}})), Json(nullptr));
    sdp_args["id"] = "p";
    EXPECT_EQ(error_of(testing::peer_sdp(calls, sdp_args)), "native-peer-closed");
    EXPECT_TRUE(open("p"));
    EXPECT_TRUE(events->messages().empty());
}

// Several urls may share one set of credentials, and a url may leave out its port. The http scheme
// is refused while the peer is being opened, so `q` never exists and the one playout user is `p`.
TEST_F(EngineTest, IceServersAreTakenOrRefused) {
    Json servers = Json::array({{{"urls", {"stun:127.0.0.1:3478", "turn:127.0.0.1:3478?transport=udp"}},
                                 {"username", "user"},
                                 {"credential", "secret"}},
                                {{"urls", {"turns:127.0.0.1"}}}});
    EXPECT_TRUE(open("p", {{"iceServers", servers}}));
    EXPECT_EQ(error_of(open("q", {{"iceServers", {{{"urls", {"http://127.0.0.1"}}}}}})),
              "an RtcError occurred: InvalidParameter - invalid ICE server url http://127.0.0.1");
    EXPECT_EQ(error_of(calls.native_peer_close({{"id", "q"}})), "(no error)");
    EXPECT_EQ((*calls.engine()->audio())->playout_users(), 1u) << "the failed open holds no lease";
}

// A wrong operation is reported ahead of the missing sdp, and the spelling is case-sensitive, so
// Offer is not offer. An absent sdp and a null one count the same. A pranswer is refused by its
// type although WebRTC defines it, and text that doesn't parse returns a message quoting the bad
// line.
TEST_F(EngineTest, SdpArgumentErrors) {
    ASSERT_TRUE(open("p", {{"dataOnly", true}}));
    struct Case {
        Json args;
        std::string error;
    };
    const Json pranswer{{"type", "pranswer"}, {"sdp", "v=0\r\n"}};
    const Json garbage{{"type", "offer"}, {"sdp", "v=0\r\nnot sdp\r\n"}};
    for (const auto& [args, error] : {
             Case{{{"operation", "Offer"}, {"gather", false}}, "invalid-sdp-operation"},
             Case{{{"operation", "remote"}, {"gather", false}}, "missing-sdp"},
             Case{{{"operation", "remote"}, {"sdp", nullptr}, {"gather", false}}, "missing-sdp"},
             Case{{{"operation", "remote"}, {"sdp", pranswer}, {"gather", true}}, "invalid-sdp-type"},
             Case{{{"operation", "remote"}, {"sdp", garbage}, {"gather", false}},
                  "Failed to parse sdp: not sdp - Invalid SDP line."},
         }) {
        Json full = args;
        full["id"] = "p";
        EXPECT_EQ(error_of(testing::peer_sdp(calls, full)), error) << args.dump();
    }
    EXPECT_EQ(error_of(testing::peer_ice(calls, {{"id", "p"}, {"candidate", {{"candidate", "junk"}}}})),
              "Failed to parse sdp: junk - Expect line: candidate:<candidate-str>");
}

// The answers depend on the order of the checks. Without a channel even an unknown operation gets
// native-data-missing; once one exists the operation is judged, then the text, then whether the
// channel can send. So null text gives native-data-empty and real text native-data-unavailable on
// the same unconnected channel. Opening again is accepted.
TEST_F(EngineTest, ChatChannelErrorsBeforeItOpens) {
    ASSERT_TRUE(open("p", {{"dataOnly", true}}));
    auto data = [&](Json args) {
        args["id"] = "p";
        return error_of(calls.native_peer_data(args));
    };
    EXPECT_EQ(data({{"operation", "send"}, {"text", "hi"}}), "native-data-missing");
    EXPECT_EQ(data({{"operation", "shout"}}), "native-data-missing");
    EXPECT_EQ(data({{"operation", "open"}}), "(no error)");
    EXPECT_EQ(data({{"operation", "shout"}}), "native-data-operation");
    EXPECT_EQ(data({{"operation", "send"}, {"text", nullptr}}), "native-data-empty");
    EXPECT_EQ(data({{"operation", "send"}, {"text", "hi"}}), "native-data-unavailable");
    EXPECT_EQ(data({{"operation", "open"}}), "(no error)");
    auto first = events->wait_for_type("dataState", "connecting");
    ASSERT_TRUE(first);
}

TEST_F(EngineTest, LocalTracksAreRegisteredToggledAndStopped) {
    auto info = calls.engine()->open_local_track(SourceSpec{SourceKind::TestVideo});
    ASSERT_TRUE(info) << info.error();
    auto id = (*info)["id"].get<std::string>();
    // The id is a random UUID: the third group starts with the version digit 4, the fourth with a
    // variant digit of 8, 9, a or b.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(*info, Json({{"id", id}, {"kind", "video"}, {"width", nullptr}, {"height", nullptr}}));
    auto feed = calls.engine()->track(id);
    ASSERT_TRUE(feed);
    EXPECT_TRUE(testing::eventually([&] { return (*feed)->samples_published() > 3; }));

    EXPECT_TRUE(calls.native_media_enabled({{"id", id}, {"enabled", false}}));
    EXPECT_TRUE(calls.native_media_enabled({{"id", id}, {"enabled", false}}));
    EXPECT_FALSE((*feed)->enabled());
    EXPECT_EQ(error_of(calls.native_media_enabled({{"id", "gone"}, {"enabled", true}})), "media-track-ended");

    EXPECT_EQ(value_of(calls.native_media_stop({{"id", id}})), Json(nullptr));
    EXPECT_EQ(value_of(calls.native_media_stop({{"id", id}})), Json(nullptr));
    EXPECT_EQ(calls.engine()->track(id).error(), "media-track-ended");
    // The absence of a report can't be waited for, so a late one gets 200 ms to turn up before the
    // count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sink->count(), 0u) << "a stopped track does not report its own end";
}

// A limit of 5 buffers makes the source run out by itself. The track is looked up the moment its
// end is reported, so it has to be removed before the report goes out.
TEST_F(EngineTest, ATrackThatEndsOnItsOwnIsReportedAndRemoved) {
    auto info = calls.engine()->open_local_track(SourceSpec{SourceKind::TestAudio, "", 0, 0, 0, /*buffer_limit=*/5});
    ASSERT_TRUE(info) << info.error();
    auto id = (*info)["id"].get<std::string>();
    EXPECT_TRUE(sink->wait_for("native-media-ended", Json(id)));
    EXPECT_EQ(calls.engine()->track(id).error(), "media-track-ended");
}

TEST_F(EngineTest, MicrophoneWithoutInputDevicesIsNotFound) {
    auto info = calls.engine()->open_local_track(SourceSpec{SourceKind::Microphone});
    if (info) GTEST_SKIP() << "this machine has a microphone";
    EXPECT_EQ(info.error(), "NotFoundError: no native audio input devices");
    EXPECT_EQ((*calls.engine()->audio())->recording_users(), 0u);
}

TEST_F(EngineTest, CameraDeliversFramesWhenPresent) {
    if (!std::filesystem::exists("/dev/video0")) GTEST_SKIP() << "no camera on this machine";
    auto info = calls.engine()->open_local_track(SourceSpec{SourceKind::Camera, "/dev/video0"});
    ASSERT_TRUE(info) << info.error();
    auto feed = calls.engine()->track((*info)["id"]);
    EXPECT_TRUE(testing::eventually([&] { return (*feed)->samples_published() > 3; }));
}

TEST_F(EngineTest, ResetClosesPeersAndEndsTracks) {
    ASSERT_TRUE(open("p"));
    ASSERT_TRUE(calls.engine()->open_local_track(SourceSpec{SourceKind::TestAudio}));
    // The devices are held here so that the same object can be asked before and after the reset.
    // Their one playout user is the peer, and the count falling to 0 shows that closing gives up
    // its lease. The runtime itself outlives the reset, and `p` can be opened again at once.
    auto devices = *calls.engine()->audio();
    EXPECT_EQ(devices->playout_users(), 1u);
    calls.close_all();
    EXPECT_TRUE(calls.engine()->track_ids().empty());
    EXPECT_EQ(devices->playout_users(), 0u);
    EXPECT_EQ(error_of(testing::peer_sdp(calls, {{"id", "p"}, {"operation", "offer"}, {"gather", false}})),
              "native-peer-closed");
    EXPECT_TRUE(calls.engine()->has_runtime());
    EXPECT_TRUE(open("p"));
}

}  // namespace
}  // namespace plinthwick::calls

namespace plinthwick::calls {
namespace {

// A PendingCapture covers the time between a capture's request and its track. Unless it is
// cancelled, finish() passes on the track from `produce`; a reset in between turns both check()
// and finish() into AbortError and raises the flag that tells the capture to stop.
TEST(PendingCaptureTest, AResetCancelsACaptureStillStarting) {
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>())};
    auto produce = [&] { return calls.engine()->open_local_track(SourceSpec{SourceKind::TestAudio}); };

    PendingCapture finished(calls.engine());
    EXPECT_TRUE(finished.check());
    auto info = finished.finish(produce);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(calls.engine()->track_ids().size(), 1u);

    PendingCapture cancelled(calls.engine());
    calls.native_calls_reset(Json::object());
    EXPECT_TRUE(calls.engine()->track_ids().empty());
    EXPECT_EQ(cancelled.check().error(), "AbortError");
    EXPECT_TRUE(*cancelled.cancel_flag());
    EXPECT_EQ(cancelled.finish(produce).error(), "AbortError");
    EXPECT_TRUE(calls.engine()->track_ids().empty()) << "a cancelled capture registers nothing";

    // The flag is kept beyond the object, whose destruction without finish() must raise it.
    StopFlag abandoned_flag;
    {
        PendingCapture abandoned(calls.engine());
        abandoned_flag = abandoned.cancel_flag();
    }
    EXPECT_TRUE(*abandoned_flag) << "an abandoned capture stops its thread";
}

}  // namespace
}  // namespace plinthwick::calls

namespace plinthwick::calls {
namespace {

// The camera is a test source here; the gate says no to what `denied` names.
class MediaCaptureTest : public ::testing::Test {
protected:
    // The gate reads this through `this` when it is asked, so a test may change it after the
    // engine is built. It is declared before `calls` and so outlives the engine's use of it.
    std::string denied;
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>(), [this] {
        EngineOptions options;
        options.camera_source = SourceKind::TestVideo;
        options.media_gate = [this](const std::string& kind) -> std::expected<void, std::string> {
            if (kind == denied) return std::unexpected("NotAllowedError");
            return {};
        };
        return options;
    }())};

    ipc::CommandResult capture(Json args) {
        return testing::answer_of(calls, &NativeCalls::native_media_capture, args);
    }
    static Json camera(Json constraints = Json::object()) {
        return {{"audio", false}, {"video", true}, {"constraints", constraints}};
    }
};

TEST_F(MediaCaptureTest, CameraTrackFollowsItsConstraintsAndOneCameraRunsAtATime) {
    EXPECT_EQ(value_of(capture({{"audio", false}, {"video", false}, {"constraints", Json::object()}})), Json::array());
    auto first = capture(camera({{"width", {{"ideal", 160}}}, {"height", {{"ideal", 120}}}, {"frameRate", 24}}));
    ASSERT_TRUE(first) << first.error();
    auto tracks = value_of(first);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]["kind"], "video");
    auto id = tracks[0]["id"].get<std::string>();
    std::atomic<int> width = 0;
    auto feed = *calls.engine()->track(id);
    auto watching = feed->subscribe([&](GstSample* sample) {
        gint seen = 0;
        gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "width", &seen);
        width = seen;
    });
    EXPECT_TRUE(testing::eventually([&] { return width == 160; }));
    feed->unsubscribe(watching);

    // A second camera waits for the first; stopping the first lets it start.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        calls.native_media_stop({{"id", id}});
    });
    // The second capture() blocks this thread, so the stop has to come from another one. An
    // elapsed time of at least that thread's 300 ms delay shows that the wait was real.
    auto started = std::chrono::steady_clock::now();
    auto second = capture(camera());
    stopper.join();
    ASSERT_TRUE(second) << second.error();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(calls.engine()->track_ids(), std::vector<std::string>{value_of(second)[0]["id"].get<std::string>()});

    // A third one, waiting for the camera, gives up when the page reloads.
    std::thread resetter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        calls.native_calls_reset(Json::object());
    });
    // The second track still occupies the camera here. The reset both cancels this wait and ends
    // that track, which is why no ids remain.
    auto third = capture(camera());
    resetter.join();
    EXPECT_EQ(third.error(), "AbortError");
    EXPECT_TRUE(calls.engine()->track_ids().empty());
}

TEST_F(MediaCaptureTest, ADeniedCameraLeavesNoTrack) {
    denied = "camera";
    EXPECT_EQ(capture(camera()).error(), "NotAllowedError");
    // Refusing one kind fails the whole request, so the camera, though allowed, must not leave a
    // track either.
    denied = "microphone";
    EXPECT_EQ(capture({{"audio", true}, {"video", true}, {"constraints", Json::object()}}).error(), "NotAllowedError");
    EXPECT_TRUE(calls.engine()->track_ids().empty());
}

}  // namespace
}  // namespace plinthwick::calls

namespace plinthwick::calls {
namespace {

// Width and height from a baseline JPEG's frame header; none without one.
std::optional<std::pair<int, int>> jpeg_size(const std::vector<std::uint8_t>& image) {
    // The scan starts behind the two-byte start marker and looks for FF C0. Two length bytes and
    // one of precision follow, then height and width, high byte first: 01 68 02 80 reads as height
    // 360 and width 640, returned as {640, 360}. The bound on i + 8 keeps the last width byte
    // inside the image.
    for (std::size_t i = 2; i + 8 < image.size(); ++i)
        if (image[i] == 0xFF && image[i + 1] == 0xC0)
            return std::pair{image[i + 7] << 8 | image[i + 8], image[i + 5] << 8 | image[i + 6]};
    return std::nullopt;
}

TEST(VideoPreviewTest, AskingForTheImageStartsThePreviewAndGetsJpegStills) {
    NativeCalls calls{Engine::create(std::make_shared<testing::RecordingSink>())};
    auto id = (*calls.engine()->open_local_track(SourceSpec{SourceKind::TestVideo, {}, 640, 360, 30}))["id"];
    auto audio = (*calls.engine()->open_local_track(SourceSpec{SourceKind::TestAudio}))["id"];
    auto bytes = [&](const Json& track) {
        return std::get<ipc::RawBytes>(*calls.native_media_frame({{"id", track}})).bytes;
    };
    EXPECT_TRUE(bytes(id).empty()) << "nothing yet: the first request starts the preview";
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(testing::eventually([&] { return !(image = bytes(id)).empty(); }));
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[1], 0xD8);
    EXPECT_EQ(jpeg_size(image), (std::pair{640, 360}));
    // An audio track answers with no bytes instead of an error.
    EXPECT_TRUE(bytes(audio).empty());
    EXPECT_EQ(calls.native_media_frame({{"id", "gone"}}).error(), "media-track-ended");
}

// A raw I420 frame of the given size, grey, as the engine's tracks carry them.
GstSample* grey_frame(int width, int height) {
    // I420 has a full-size Y plane and two quarter-size ones, so 320x240 takes 115200 bytes. This
    // matches GStreamer's default layout for an even height and a width divisible by 8; other
    // widths would need padded rows.
    auto buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(width * height * 3 / 2), nullptr);
    gst_buffer_memset(buffer, 0, 0x80, gst_buffer_get_size(buffer));
    auto caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width,
                                    "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
    auto sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    gst_caps_unref(caps);
    gst_buffer_unref(buffer);
    return sample;
}

// A shared screen replaces a camera on the same track: the still follows each change of size.
TEST(VideoPreviewTest, TheImageFollowsEachChangeOfTheFrameSize) {
    // The feed is used without an engine here, so GStreamer has to be initialised by the test.
    gst_init(nullptr, nullptr);
    auto feed = std::make_shared<TrackFeed>("video");
    auto preview = VideoPreview::start(feed);
    ASSERT_TRUE(preview) << preview.error();
    const std::pair<int, int> sizes[] = {{320, 240}, {1600, 1000}};
    for (int change = 0; change < 40; ++change) {
        auto [width, height] = sizes[change % 2];
        auto sample = grey_frame(width, height);
        bool shown = testing::eventually(
            [&] {
                // Publishing on each poll keeps frames arriving until the still shows the new
                // size. As long as there is no still, jpeg_size gives none, which never equals the
                // wanted pair.
                feed->publish(sample);
                return jpeg_size((*preview)->image()) == std::pair{width, height};
            },
            std::chrono::seconds(10));
        // The polls above share this one sample, so its reference is dropped after them, and
        // before the assertion can leave the test.
        gst_sample_unref(sample);
        ASSERT_TRUE(shown) << "change " << change << " to " << width << "x" << height;
    }
}

}  // namespace
}  // namespace plinthwick::calls
