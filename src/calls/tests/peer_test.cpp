/*
 * Drives NativeCalls through whole calls between two peers, a and b, that share one engine, and
 * checks the events, tracks, errors and diagnostics that result. Test sources are opened on the
 * engine and put on a peer's slots, descriptions and candidates are carried by hand between the
 * peers, and the receiving peer announces its tracks on its RecordingChannel. The announced ids
 * are then looked up in the shared engine to count samples. Connection, data and media progress is
 * asynchronous, so the tests wait on a channel or poll with `eventually`. Tests outside the
 * fixture cover the level scale, idle diagnostics and the dispatcher's workers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "calls/audio_meter.hpp"
#include "ipc/dispatcher.hpp"
#include "test_support.hpp"

namespace plinthwick::calls {
namespace {

using testing::eventually;
using testing::RecordingChannel;
using testing::RecordingSink;
using testing::value_of;

// Two engine peers in one process, talking over 127.0.0.1.
class TwoPeers : public ::testing::Test {
protected:
    // A lambda called on the spot lets the options be changed before the engine is created from
    // them. The GStreamer fakesink discards what it is given, so playing received audio needs no
    // sound device.
    NativeCalls calls{Engine::create(std::make_shared<RecordingSink>(), [] {
        EngineOptions options{{"127.0.0.1"}};
        options.audio_output = "fakesink";
        return options;
    }())};
    std::shared_ptr<RecordingChannel> a_events = std::make_shared<RecordingChannel>();
    std::shared_ptr<RecordingChannel> b_events = std::make_shared<RecordingChannel>();

    // The ids matter beyond this method: tracks received by b have ids starting with "b:", and the
    // tests use that to tell them from a's local tracks.
    void SetUp() override {
        Json args{{"iceServers", Json::array()}};
        args["id"] = "a";
        ASSERT_TRUE(calls.native_peer_open(args, a_events));
        args["id"] = "b";
        ASSERT_TRUE(calls.native_peer_open(args, b_events));
    }

    // ASSERT cannot be used in a function that returns a value, so a failure is recorded with
    // EXPECT and the caller goes on with a null Json. A successful "remote" operation also returns
    // null, hence the comparisons with null in the tests.
    Json sdp(const std::string& id, const std::string& operation, bool gather, Json remote = nullptr) {
        auto result =
            testing::peer_sdp(calls, {{"id", id}, {"operation", operation}, {"sdp", remote}, {"gather", gather}});
        EXPECT_TRUE(result) << operation << ": " << (result ? "" : result.error());
        return result ? value_of(result) : Json();
    }

    // The track id doubles as the slot name, so each call adds a new slot. A failed ASSERT leaves
    // this helper but not the test that called it.
    void send_from_a(SourceKind kind) {
        auto info = calls.engine()->open_local_track(SourceSpec{kind});
        ASSERT_TRUE(info) << info.error();
        auto id = (*info)["id"].get<std::string>();
        ASSERT_TRUE(testing::slot_added(calls, "a", id, id));
    }
    // Video goes first because tests take index 0 of b's track events as video and index 1 as
    // audio.
    void send_test_media_from_a() {
        send_from_a(SourceKind::TestVideo);
        send_from_a(SourceKind::TestAudio);
    }
    // Gathering on both sides puts the candidates into the descriptions, so no "ice" message has
    // to be carried. The steps cannot be swapped: b needs the offer before it can answer. Calling
    // this again on a live call makes a re-offer.
    void negotiate_from_a() {
        auto offer = sdp("a", "offer", true);
        sdp("b", "remote", false, offer);
        sdp("a", "remote", false, sdp("b", "answer", true));
    }
    // a offers, b answers, each sending and receiving on the slots `slots_of` gives it.
    void negotiate_both_ways(const std::function<Json()>& slots_of) {
        // `slots_of` runs once per peer, so each side opens tracks of its own instead of sharing
        // them.
        auto declare = [&](const char* id) {
            return testing::answer_of(calls, &NativeCalls::native_peer_slots,
                                      {{"id", id}, {"slots", slots_of()}, {"sendOnly", false}});
        };
        ASSERT_TRUE(declare("a"));
        auto offer = sdp("a", "offer", true);
        sdp("b", "remote", false, offer);
        // b declares its slots after taking the offer, so that they can settle on the lines the
        // offer brought, and before answering, so that the answer covers them.
        ASSERT_TRUE(declare("b"));
        sdp("a", "remote", false, sdp("b", "answer", true));
    }
    // Gives each announcement since b was opened, in order of arrival, so a test can detect a
    // repeated announcement by the growing count.
    std::vector<Json> track_events_of_b() {
        std::vector<Json> tracks;
        for (const auto& message : b_events->messages())
            if (message["type"] == "track") tracks.push_back(message);
        return tracks;
    }
};

// One call from first offer to reset. The later steps use the connection, the data channel and the
// track ids set up by the earlier ones, so they cannot be reordered freely.
TEST_F(TwoPeers, NegotiateConnectReceiveChatCloseAndReset) {
    send_test_media_from_a();
    ASSERT_TRUE(calls.native_peer_data({{"id", "a"}, {"operation", "open"}}));

    // Trickle: a's candidates reach b before b has any remote description.
    auto offer = sdp("a", "offer", false);
    EXPECT_EQ(offer["type"], "offer");
    ASSERT_TRUE(a_events->wait_for_type("ice"));
    // The wait above guarantees one recorded candidate, not the full set; those arriving after
    // this loop are not passed on.
    for (const auto& message : a_events->messages()) {
        if (message["type"] != "ice") continue;
        EXPECT_TRUE(message["candidate"]["sdpMid"].is_string());
        ASSERT_TRUE(testing::peer_ice(calls, {{"id", "b"}, {"candidate", message["candidate"]}}));
    }
    EXPECT_EQ(sdp("b", "remote", false, offer), Json(nullptr));

    // b knows of both tracks from the offer, before any packet arrives.
    auto tracks = track_events_of_b();
    // The events are read without waiting: they must already be there when applying the offer
    // returns.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]["track"]["kind"], "video");
    EXPECT_EQ(tracks[1]["track"]["kind"], "audio");
    // Whether received audio is heard goes with the audio track, and only with it.
    EXPECT_FALSE(tracks[0].contains("audioOutput"));
    EXPECT_TRUE(tracks[1]["audioOutput"].is_boolean()) << tracks[1].dump();
    for (const auto& track : tracks) {
        EXPECT_TRUE(track["mid"].is_string());
        EXPECT_TRUE(track["track"]["id"].get<std::string>().starts_with("b:"));
    }

    // No trickle the other way: the answer carries b's candidates.
    auto answer = sdp("b", "answer", true);
    EXPECT_EQ(answer["type"], "answer");
    // The leading line break ties the match to the start of an SDP line.
    EXPECT_NE(answer["sdp"].get<std::string>().find("\r\na=candidate:"), std::string::npos);
    EXPECT_EQ(sdp("a", "remote", false, answer), Json(nullptr));

    EXPECT_TRUE(a_events->wait_for_type("connection", "connected"));
    EXPECT_TRUE(b_events->wait_for_type("connection", "connected"));

    auto video_id = tracks[0]["track"]["id"].get<std::string>();
    auto video = calls.engine()->track(video_id);
    ASSERT_TRUE(video);
    EXPECT_TRUE(eventually([&] { return (*video)->samples_published() >= 5; }))
        << "decoded video frames reach the received track";

    ASSERT_TRUE(a_events->wait_for_type("dataState", "open"));
    ASSERT_TRUE(b_events->wait_for_type("dataState", "open"));
    ASSERT_TRUE(calls.native_peer_data({{"id", "a"}, {"operation", "send"}, {"text", "ciao"}}));
    // The whole message is compared, so an additional field would fail the test as well.
    EXPECT_TRUE(b_events->wait_for([](const Json& m) { return m == Json{{"type", "dataMessage"}, {"text", "ciao"}}; }));
    // An empty text is accepted and must not break the channel.
    ASSERT_TRUE(calls.native_peer_data({{"id", "b"}, {"operation", "send"}, {"text", ""}}));
    // This text arriving at a shows that the channel outlived the empty one sent just before it.
    ASSERT_TRUE(calls.native_peer_data({{"id", "b"}, {"operation", "send"}, {"text", "grazie"}}));
    EXPECT_TRUE(a_events->wait_for([](const Json& m) {
        return m == Json{{"type", "dataMessage"}, {"text", "grazie"}};
    }));
    // The pair pins the limit from both sides: 8001 characters are refused, and dropping one
    // leaves 8000, which pass. The text is plain ASCII, so the test does not tell characters from
    // bytes.
    std::string too_long(8001, 'x');
    EXPECT_EQ(calls.native_peer_data({{"id", "a"}, {"operation", "send"}, {"text", too_long}}).error(),
              "native-data-unavailable");
    EXPECT_TRUE(calls.native_peer_data({{"id", "a"}, {"operation", "send"}, {"text", too_long.substr(1)}}));

    // Closing b: its received tracks leave the engine and its channel goes quiet.
    EXPECT_EQ(value_of(calls.native_peer_close({{"id", "b"}})), Json(nullptr));
    EXPECT_EQ(calls.engine()->track(video_id).error(), "media-track-ended");
    // Counted after the close has returned, so messages sent while closing are allowed and later
    // ones are not.
    auto heard = b_events->messages().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(b_events->messages().size(), heard);

    // Peer a and its local tracks are still open at this point, so the reset has to clear both:
    // the engine's track list becomes empty and a answers as a closed peer.
    calls.native_calls_reset(Json::object());
    EXPECT_TRUE(calls.engine()->track_ids().empty());
    EXPECT_EQ(testing::peer_sdp(calls, {{"id", "a"}, {"operation", "offer"}, {"gather", false}}).error(),
              "native-peer-closed");
}

TEST_F(TwoPeers, RemoteCandidateByMidOnlyAndGatherEndsEarly) {
    // With no tracks on the peer, the data channel is what gives the offer something to negotiate.
    ASSERT_TRUE(calls.native_peer_data({{"id", "a"}, {"operation", "open"}}));
    auto started = std::chrono::steady_clock::now();
    auto offer = sdp("a", "offer", true);
    // Gathering ends when ICE says it is complete, not at the engine's 10 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_EQ(sdp("b", "remote", false, offer), Json(nullptr));
    auto answer = sdp("b", "answer", false);
    ASSERT_TRUE(b_events->wait_for_type("ice"));
    EXPECT_EQ(sdp("a", "remote", false, answer), Json(nullptr));
    for (const auto& message : b_events->messages()) {
        if (message["type"] != "ice") continue;
        // The candidate is rebuilt with a null line index, so its mid alone has to place it.
        Json candidate{{"candidate", message["candidate"]["candidate"]},
                       {"sdpMid", message["candidate"]["sdpMid"]},
                       {"sdpMLineIndex", nullptr}};
        ASSERT_TRUE(testing::peer_ice(calls, {{"id", "a"}, {"candidate", candidate}}));
    }
    EXPECT_TRUE(a_events->wait_for_type("connection", "connected"));
    EXPECT_TRUE(b_events->wait_for_type("dataState", "open"));

    // A candidate for a media section the remote description does not have
    // is refused, not silently dropped.
    const std::string text = "candidate:1 1 udp 1 127.0.0.1 9 typ host";
    // The first case pairs an unknown mid with an index that does exist, so falling back to the
    // index would wrongly accept it. The second has no mid, and its index lies past the end of the
    // description.
    for (const auto& candidate : {Json{{"candidate", text}, {"sdpMid", "nope"}, {"sdpMLineIndex", 0}},
                                  Json{{"candidate", text}, {"sdpMLineIndex", 7}}})
        EXPECT_EQ(testing::peer_ice(calls, {{"id", "a"}, {"candidate", candidate}}).error(),
                  "an RtcError occurred: InvalidParameter - the candidate names no media section of the remote "
                  "description")
            << candidate.dump();
}

TEST_F(TwoPeers, AReofferAnnouncesOnlyTheNewLine) {
    send_from_a(SourceKind::TestVideo);
    negotiate_from_a();
    ASSERT_TRUE(b_events->wait_for_type("connection", "connected"));
    ASSERT_EQ(track_events_of_b().size(), 1u);

    // The same slots are negotiated a second time, so b's count of one has to stay as it is.
    negotiate_from_a();
    EXPECT_EQ(track_events_of_b().size(), 1u) << "an unchanged re-offer announces nothing";

    // The audio slot joins a peer that is already connected. Only its line is new, so b's total
    // rises from one to two and the new event carries a mid of its own.
    send_from_a(SourceKind::TestAudio);
    negotiate_from_a();
    auto tracks = track_events_of_b();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1]["track"]["kind"], "audio");
    EXPECT_NE(tracks[1]["mid"], tracks[0]["mid"]);
    auto audio = calls.engine()->track(tracks[1]["track"]["id"]);
    ASSERT_TRUE(audio);
    EXPECT_TRUE(eventually([&] { return (*audio)->samples_published() >= 5; }));
}

// Follows a's slots through their whole life: declared, negotiated, replaced, capped, reported and
// stopped. Three slots are kept throughout, and the `screen` slot has no track at any point.
TEST_F(TwoPeers, SlotsCarryReplaceCapStopAndShowInDiagnostics) {
    auto later = [&](testing::LaterCommand command, Json args) { return testing::answer_of(calls, command, args); };
    auto local = [&](SourceSpec spec) { return (*calls.engine()->open_local_track(spec))["id"].get<std::string>(); };
    // The two cameras differ in width, 640 here and 320 later, so the width that b decodes tells
    // which one is on the line.
    auto camera = local(SourceSpec{SourceKind::TestVideo, {}, 640, 360});
    auto microphone = local(SourceSpec{SourceKind::TestAudio});
    auto slots_of_a = [&](Json slots) {
        return later(&NativeCalls::native_peer_slots, {{"id", "a"}, {"slots", slots}, {"sendOnly", true}});
    };
    // Both lists are refused, and neither may leave its slot "x" behind: after negotiation there
    // are exactly three mids.
    EXPECT_EQ(slots_of_a(Json::array({{{"slot", "x"}, {"kind", "video"}, {"trackId", "gone"}}})).error(),
              "media-track-ended");
    EXPECT_EQ(slots_of_a(Json::array({{{"slot", "x"}, {"kind", "screen"}, {"trackId", nullptr}}})).error(),
              "invalid-media-kind");
    // The entries show three accepted shapes: an object, an array giving slot, kind and track id
    // by position, and an object without a track id, which declares an empty line.
    ASSERT_TRUE(slots_of_a(Json::array({{{"slot", "video"}, {"kind", "video"}, {"trackId", camera}},
                                        {"audio", "audio", microphone},
                                        {{"slot", "screen"}, {"kind", "video"}}})));
    EXPECT_EQ(value_of(calls.native_peer_mids({{"id", "a"}})), Json::object()) << "no mids before negotiation";

    negotiate_from_a();
    ASSERT_TRUE(b_events->wait_for_type("connection", "connected"));
    auto mids = value_of(calls.native_peer_mids({{"id", "a"}}));
    ASSERT_EQ(mids.size(), 3u) << mids.dump();
    // `screen` is left out because it has no track to send, and a wait on such a line does not
    // finish by itself.
    EXPECT_TRUE(later(&NativeCalls::native_peer_wait_outbound, {{"id", "a"}, {"slots", {"video", "audio"}}}));
    EXPECT_EQ(later(&NativeCalls::native_peer_wait_outbound, {{"id", "a"}, {"slots", {"video", "nope"}}}).error(),
              "missing-media-sender");
    EXPECT_EQ(value_of(calls.native_peer_relayed({{"id", "a"}})), false);

    // Replacing the camera mid-call: b's received video changes size in band.
    auto received = calls.engine()->track(track_events_of_b()[0]["track"]["id"].get<std::string>());
    ASSERT_TRUE(received);
    // Atomic because the subscriber callback writes it while the test thread polls it.
    std::atomic<int> width = 0;
    // The width is read from each sample's caps; if the field is absent, `seen` stays 0 and
    // matches neither camera. The callback refers to the local `width`, so it is unsubscribed
    // after the size checks.
    auto watching = (*received)->subscribe([&](GstSample* sample) {
        gint seen = 0;
        gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "width", &seen);
        width = seen;
    });
    ASSERT_TRUE(eventually([&] { return width == 640; }));
    auto small = local(SourceSpec{SourceKind::TestVideo, {}, 320, 240});
    // No new offer follows, so b has to pick up the change on the line it already has.
    ASSERT_TRUE(later(&NativeCalls::native_peer_replace, {{"id", "a"}, {"slot", "video"}, {"trackId", small}}));
    EXPECT_TRUE(eventually([&] { return width == 320; }));
    (*received)->unsubscribe(watching);
    EXPECT_EQ(
        later(&NativeCalls::native_peer_replace, {{"id", "a"}, {"slot", "video"}, {"trackId", microphone}}).error(),
        "an RtcError occurred: InvalidParameter - the track is of another kind than its sender");
    // The second pass clears a slot that is already empty, which must succeed as well.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(later(&NativeCalls::native_peer_replace, {{"id", "a"}, {"slot", "audio"}, {"trackId", nullptr}}));
    EXPECT_EQ(later(&NativeCalls::native_peer_replace, {{"id", "a"}, {"slot", "nope"}}).error(),
              "missing-media-sender");
    // Unlike replacing, setting a bitrate on an unknown slot is not an error.
    for (const char* slot : {"video", "nope"})
        EXPECT_TRUE(later(&NativeCalls::native_peer_bitrate,
                          {{"id", "a"}, {"slot", slot}, {"maxBitrate", 300000}, {"degradation", "balanced"}}));

    auto report = value_of(calls.native_calls_diagnostics(Json::object()));
    EXPECT_EQ(report["audio"]["playoutEnabled"], true);
    ASSERT_EQ(report["peers"].size(), 2u);
    for (const auto& peer : report["peers"]) {
        EXPECT_EQ(peer["connection"], "Connected");
        EXPECT_EQ(peer["relayed"], false);
        // b declared no slots, yet it reports three lines, one for each line of a's offer.
        ASSERT_EQ(peer["slots"].size(), 3u);
        // The expected values turn on this flag: a's lines send and have a sender state, while b's
        // lines receive and have a null one.
        bool sending = peer["id"] == "a";
        for (const auto& line : peer["slots"]) {
            EXPECT_TRUE(line["mid"].is_string());
            EXPECT_EQ(line["direction"], sending ? "Some(SendOnly)" : "Some(RecvOnly)");
            EXPECT_EQ(line["senderEnabled"].is_null(), !sending) << line.dump();
        }
        bool counts_media = false;
        for (const auto& media : peer["media"]) {
            EXPECT_TRUE(media["type"] == "codec" || media["type"] == "inbound" || media["type"] == "outbound");
            // One entry with bytes in the peer's own direction is enough, since the empty `screen`
            // line has nothing to count. The type is compared first, so `bytes` is not read from
            // entries of another type.
            counts_media = counts_media || (media["type"] == (sending ? "outbound" : "inbound") && media["bytes"] > 0);
            // The sender details are checked just for entries that have sent packets, which leaves
            // out a line that carried nothing.
            if (media["type"] == "outbound" && media["packets"] > 0) {
                EXPECT_EQ(media["active"], true) << media.dump();
                EXPECT_TRUE(media["qualityLimitedBy"] == "None" || media["qualityLimitedBy"] == "Cpu" ||
                            media["qualityLimitedBy"] == "Bandwidth" || media["qualityLimitedBy"] == "Other");
            }
        }
        EXPECT_TRUE(counts_media) << peer["media"].dump();
    }

    // Stopping: a's video line by slot; on b, the received audio line by mid.
    auto stop = [&](const char* id, Json args) {
        args["id"] = id;
        return later(&NativeCalls::native_peer_stop_slots, args);
    };
    // With neither slots nor mids given, nothing is stopped and the list of stopped mids is empty.
    EXPECT_EQ(value_of(stop("a", Json::object())), Json::array());
    EXPECT_EQ(stop("a", {{"slots", {"nope"}}}).error(), "missing-media-sender");
    EXPECT_EQ(stop("a", {{"mids", {"nope"}}}).error(), "missing-media-transceiver");
    // The answer lists the mids of the stopped lines, here the one that `video` had before the
    // call.
    EXPECT_EQ(value_of(stop("a", {{"slots", {"video"}}})), Json::array({mids["video"]}));
    EXPECT_FALSE(value_of(calls.native_peer_mids({{"id", "a"}})).contains("video"));
    auto audio_id = track_events_of_b()[1]["track"]["id"].get<std::string>();
    // A mid names the same line on both sides of the call, so the value read from a also addresses
    // b's line. Stopping it removes b's received track from the engine.
    EXPECT_EQ(value_of(stop("b", {{"mids", {mids["audio"]}}})), Json::array({mids["audio"]}));
    EXPECT_EQ(calls.engine()->track(audio_id).error(), "media-track-ended");
    // The stopped line leaves the mid map but stays in the diagnostics, still first in a's list.
    auto after = value_of(calls.native_calls_diagnostics(Json::object()));
    for (const auto& peer : after["peers"])
        if (peer["id"] == "a") EXPECT_EQ(peer["slots"][0]["direction"], "Some(Stopped)");
}

// A direct call: both sides send and receive on the same two lines.
TEST_F(TwoPeers, SendAndReceiveSlotsTakeOverTheOffersLines) {
    negotiate_both_ways([&] {
        auto video = (*calls.engine()->open_local_track(SourceSpec{SourceKind::TestVideo}))["id"];
        auto audio = (*calls.engine()->open_local_track(SourceSpec{SourceKind::TestAudio}))["id"];
        return Json::array({{"video", "video", video}, {"audio", "audio", audio}});
    });
    // b's slots sit on the offer's lines: a line of its own would have no mid.
    auto mids = value_of(calls.native_peer_mids({{"id", "b"}}));
    EXPECT_EQ(mids.size(), 2u);
    // The maps are compared by slot name, so `video` and `audio` must sit on the same lines on
    // both sides, not merely be equal in number.
    EXPECT_EQ(mids, value_of(calls.native_peer_mids({{"id", "a"}})));
    // Either kind will do: any track announced to a comes from b, which the one-way tests do not
    // cover.
    auto a_received = a_events->wait_for([](const Json& m) { return m["type"] == "track"; });
    ASSERT_TRUE(a_received);
    auto feed = calls.engine()->track((*a_received)["track"]["id"].get<std::string>());
    ASSERT_TRUE(feed);
    EXPECT_TRUE(eventually([&] { return (*feed)->samples_published() >= 5; })) << "a receives b's media";
}

// An audio call where the camera comes on later: the video line was negotiated
// carrying the empty track, and the camera put on it must reach the far side.
TEST_F(TwoPeers, ACameraPutOnAnEmptyLineReachesTheFarSide) {
    negotiate_both_ways([&] {
        auto audio = (*calls.engine()->open_local_track(SourceSpec{SourceKind::TestAudio}))["id"];
        // The null track id makes the video line an empty one on both sides.
        return Json::array({{"audio", "audio", audio}, {{"slot", "video"}, {"kind", "video"}, {"trackId", nullptr}}});
    });
    ASSERT_TRUE(b_events->wait_for_type("connection", "connected"));
    auto camera = (*calls.engine()->open_local_track(SourceSpec{SourceKind::TestVideo}))["id"].get<std::string>();
    // The camera goes on with no further offer or answer, so the line agreed at the start has to
    // carry it.
    ASSERT_TRUE(testing::answer_of(calls, &NativeCalls::native_peer_replace,
                                   {{"id", "a"}, {"slot", "video"}, {"trackId", camera}}));
    std::shared_ptr<TrackFeed> video;
    // The track is looked up anew on each poll, so a lookup that fails at first is simply tried
    // again. `video` lives outside the lambda and keeps the feed found last.
    ASSERT_TRUE(eventually([&] {
        for (const auto& track : track_events_of_b())
            if (track["track"]["kind"] == "video")
                if (auto found = calls.engine()->track(track["track"]["id"].get<std::string>())) video = *found;
        return video && video->samples_published() >= 5;
    })) << "b decodes the camera a put on the line";
}

TEST_F(TwoPeers, TheOutboundWaitEndsWhenThePeerCloses) {
    // A line with no track sends nothing, so the wait on it below can end only by the close or by
    // its time limit.
    Json empty_line = Json::array({{{"slot", "screen"}, {"kind", "video"}, {"trackId", nullptr}}});
    ASSERT_TRUE(testing::answer_of(calls, &NativeCalls::native_peer_slots,
                                   {{"id", "a"}, {"slots", empty_line}, {"sendOnly", true}}));
    EXPECT_TRUE(testing::answer_of(calls, &NativeCalls::native_peer_wait_outbound, {{"id", "a"}, {"slots", {}}}))
        << "nothing to wait for";
    // The close has to come from a second thread because the test thread is held in the wait. The
    // 300 ms delay gives that wait time to begin.
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        calls.native_peer_close({{"id", "a"}});
    });
    auto started = std::chrono::steady_clock::now();
    auto waited =
        testing::answer_of(calls, &NativeCalls::native_peer_wait_outbound, {{"id", "a"}, {"slots", {"screen"}}});
    // Joined before the checks, because destroying a std::thread that is still joinable ends the
    // process.
    closer.join();
    EXPECT_EQ(waited.error(), "native-peer-closed");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "well before the 10 s limit";
}

TEST_F(TwoPeers, ReceivedAudioIsPlayedAndLevelsAreMeasured) {
    send_test_media_from_a();
    negotiate_from_a();
    ASSERT_TRUE(b_events->wait_for_type("connection", "connected"));
    auto devices = *calls.engine()->audio();
    // The counter is read first and then has to grow by more than 20, so buffers played earlier do
    // not satisfy the check.
    auto played = devices->buffers_played();
    EXPECT_TRUE(eventually([&] { return devices->buffers_played() > played + 20; })) << "the mix reaches the output";

    auto tracks = track_events_of_b();
    auto video = tracks[0]["track"]["id"].get<std::string>();
    auto received = tracks[1]["track"]["id"].get<std::string>();
    // Of the engine's tracks, the audio one without the "b:" prefix is the tone that a sends.
    std::string sent;
    for (const auto& id : calls.engine()->track_ids())
        if (!id.starts_with("b:") && (*calls.engine()->track(id))->kind() == "audio") sent = id;
    auto levels = [&](Json ids) { return calls.native_media_audio_levels({{"ids", ids}}); };
    // Repeated ids collapse into one key. Audio tracks read 0.0 while their meters are just
    // starting, whereas a video track and an unknown id give null instead of failing the whole
    // request.
    EXPECT_EQ(value_of(levels({received, received, sent, video, "gone"})),
              (Json{{received, 0.0}, {sent, 0.0}, {video, nullptr}, {"gone", nullptr}}))
        << "the first request starts the meters";
    // The test tone is loud: far above the -60 dB floor.
    EXPECT_TRUE(eventually([&] {
        // On the 0 to 100 scale checked in AudioLevelTest, 50 stands for -30 dB.
        auto now = value_of(levels({received, sent}));
        return now[received].get<double>() > 50 && now[sent].get<double>() > 50;
    }));
    ASSERT_TRUE(calls.native_media_enabled({{"id", received}, {"enabled", false}}));
    // Read once without polling: a disabled track has to show 0.0 straight away, even though it
    // was loud a moment ago.
    EXPECT_EQ(value_of(levels({received}))[received], 0.0);
    EXPECT_EQ(value_of(levels(Json::array())), Json::object());
    // All 129 ids are the same, so the limit applies to the length of the list and not to the
    // number of distinct tracks.
    EXPECT_EQ(levels(Json(std::vector<std::string>(129, received))).error(), "too-many-audio-tracks");
    // The single-track command is stricter than the list: it refuses the test tone, which is not a
    // microphone, and reports an unknown id as an error where the list gives null.
    EXPECT_EQ(calls.native_media_audio_level({{"id", sent}}).error(), "not-a-microphone-track");
    EXPECT_EQ(calls.native_media_audio_level({{"id", "gone"}}).error(), "media-track-ended");
}

// The scale is linear from -60 dB to 0 dB and clamped outside it. For example, -20 dB lies 40 of
// 60 dB above the floor, so it gives 66.67, while 3 dB stays at 100. Negative infinity is the
// level of pure silence and must come out as 0.
TEST(AudioLevelTest, DecibelsMapOntoTheScale) {
    for (const auto& [db, level] : std::vector<std::pair<double, float>>{
             {0.0, 100.0f}, {-20.0, 66.6667f}, {-60.0, 0.0f}, {-80.0, 0.0f}, {3.0, 100.0f}, {-INFINITY, 0.0f}})
        EXPECT_NEAR(level_from_db(db), level, 0.01) << db;
}

TEST(DiagnosticsTest, BeforeAnyCallNothingIsStarted) {
    NativeCalls calls{Engine::create(std::make_shared<RecordingSink>())};
    EXPECT_EQ(value_of(calls.native_calls_diagnostics(Json::object())),
              (Json{{"audio", nullptr}, {"peers", Json::array()}}));
    // Checked after the diagnostics request, so it also shows that asking for a report does not
    // start the runtime.
    EXPECT_FALSE(calls.engine()->has_runtime());
}

// The peer commands as the page reaches them: through the dispatcher, on the
// async runtime's few workers.
TEST(PeerOperations, WaitingOperationsHoldNoAsyncWorker) {
    NativeCalls calls{Engine::create(std::make_shared<RecordingSink>(), EngineOptions{{"127.0.0.1"}})};
    auto table = ipc::CommandTable::standard();
    calls.bind_commands(table);
    // Four workers against fifty queued candidates: if each waiting operation held a worker, none
    // would be left for the other peer.
    ipc::TaskRuntime runtime(4);
    ipc::Dispatcher dispatcher(table, runtime);
    for (const char* id : {"slow", "other"})
        ASSERT_TRUE(calls.native_peer_open({{"id", id}, {"iceServers", Json::array()}, {"dataOnly", true}},
                                           std::make_shared<RecordingChannel>()));
    // A sender whose track never yields a frame keeps the offer in its wait
    // for the sender's caps (3 s).
    auto silent = std::make_unique<MediaTrack>();
    silent->feed = std::make_shared<TrackFeed>("video");
    calls.engine()->register_track("silent", std::move(silent));
    // The slot is named `video` while its track is `silent`, the one whose feed nothing publishes
    // to.
    ASSERT_TRUE(testing::slot_added(calls, "slow", "video", "silent"));

    std::mutex mutex;
    std::vector<std::string> order;
    // The label is copied into the callback, but the mutex and the list are held by reference, so
    // the test must not end before the callbacks have run. The lock is needed because they come
    // from other threads.
    auto record = [&](std::string label) {
        return [&, label](ipc::CommandResult) {
            std::lock_guard lock(mutex);
            order.push_back(label);
        };
    };
    auto invoke = [&](const std::string& command, Json args, std::string label) {
        ASSERT_TRUE(dispatcher.dispatch(ipc::Invoke{command, std::move(args), "main", nullptr, record(label)}));
    };
    auto answered = [&](const std::string& label) {
        std::lock_guard lock(mutex);
        return std::ranges::find(order, label) != order.end();
    };
    // Queued at once, so the candidates below certainly come after it.
    calls.native_peer_sdp({{"id", "slow"}, {"operation", "offer"}, {"gather", false}}, record("offer"));
    const Json candidate{{"candidate", "candidate:1 1 udp 1 127.0.0.1 9 typ host"}, {"sdpMid", "video0"}};
    for (int i = 0; i < 50; ++i) invoke("native_peer_ice", {{"id", "slow"}, {"candidate", candidate}}, "ice");

    auto started = std::chrono::steady_clock::now();
    // Goes to the other peer, which has nothing pending. The candidate is junk on purpose: the
    // recorder ignores the result and notes just that an answer came.
    invoke("native_peer_ice", {{"id", "other"}, {"candidate", {{"candidate", "junk"}}}}, "unrelated");
    // The two seconds only stop a hang; the time check that follows is the strict one.
    ASSERT_TRUE(eventually([&] { return answered("unrelated"); }, std::chrono::seconds(2)));
    // Far below the 3 s the offer waits; the bound only allows for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_FALSE(answered("offer")) << "the offer was still waiting";

    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        // One offer, fifty candidates and one unrelated command make 52 answers.
        return order.size() == 52;
    }));
    std::lock_guard lock(mutex);
    // The unrelated command was issued last but answers first, as it does not queue behind the
    // slow peer. The offer comes next, which leaves the fifty candidates behind it.
    EXPECT_EQ(order[0], "unrelated");
    EXPECT_EQ(order[1], "offer") << "the peer's operations ran in the order asked";
}

}  // namespace
}  // namespace plinthwick::calls
