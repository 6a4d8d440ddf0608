#include <gtest/gtest.h>

#include <thread>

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
    NativeCalls calls{Engine::create(std::make_shared<RecordingSink>(), EngineOptions{{"127.0.0.1"}})};
    std::shared_ptr<RecordingChannel> a_events = std::make_shared<RecordingChannel>();
    std::shared_ptr<RecordingChannel> b_events = std::make_shared<RecordingChannel>();

    void SetUp() override {
        Json args{{"iceServers", Json::array()}};
        args["id"] = "a";
        ASSERT_TRUE(calls.native_peer_open(args, a_events));
        args["id"] = "b";
        ASSERT_TRUE(calls.native_peer_open(args, b_events));
    }

    Json sdp(const std::string& id, const std::string& operation, bool gather, Json remote = nullptr) {
        auto result =
            calls.native_peer_sdp({{"id", id}, {"operation", operation}, {"sdp", remote}, {"gather", gather}});
        EXPECT_TRUE(result) << operation << ": " << (result ? "" : result.error());
        return result ? value_of(result) : Json();
    }

    void send_from_a(SourceKind kind) {
        auto info = calls.engine()->open_local_track(SourceSpec{kind});
        ASSERT_TRUE(info) << info.error();
        auto feed = calls.engine()->track((*info)["id"]);
        ASSERT_TRUE(feed);
        ASSERT_TRUE((*calls.engine()->peer("a"))->add_sender(*feed, true));
    }
    void send_test_media_from_a() {
        send_from_a(SourceKind::TestVideo);
        send_from_a(SourceKind::TestAudio);
    }
    void negotiate_from_a() {
        auto offer = sdp("a", "offer", true);
        sdp("b", "remote", false, offer);
        sdp("a", "remote", false, sdp("b", "answer", true));
    }
    std::vector<Json> track_events_of_b() {
        std::vector<Json> tracks;
        for (const auto& message : b_events->messages())
            if (message["type"] == "track") tracks.push_back(message);
        return tracks;
    }
};

TEST_F(TwoPeers, NegotiateConnectReceiveChatCloseAndReset) {
    send_test_media_from_a();
    ASSERT_TRUE(calls.native_peer_data({{"id", "a"}, {"operation", "open"}}));

    // Trickle: a's candidates reach b before b has any remote description.
    auto offer = sdp("a", "offer", false);
    EXPECT_EQ(offer["type"], "offer");
    ASSERT_TRUE(a_events->wait_for_type("ice"));
    for (const auto& message : a_events->messages()) {
        if (message["type"] != "ice") continue;
        EXPECT_TRUE(message["candidate"]["sdpMid"].is_string());
        ASSERT_TRUE(calls.native_peer_ice({{"id", "b"}, {"candidate", message["candidate"]}}));
    }
    EXPECT_EQ(sdp("b", "remote", false, offer), Json(nullptr));

    // b knows of both tracks from the offer, before any packet arrives.
    auto tracks = track_events_of_b();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]["track"]["kind"], "video");
    EXPECT_EQ(tracks[1]["track"]["kind"], "audio");
    for (const auto& track : tracks) {
        EXPECT_TRUE(track["mid"].is_string());
        EXPECT_TRUE(track["track"]["id"].get<std::string>().starts_with("b:"));
    }

    // No trickle the other way: the answer carries b's candidates.
    auto answer = sdp("b", "answer", true);
    EXPECT_EQ(answer["type"], "answer");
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
    EXPECT_TRUE(b_events->wait_for([](const Json& m) { return m == Json{{"type", "dataMessage"}, {"text", "ciao"}}; }));
    // An empty text is accepted and must not break the channel.
    ASSERT_TRUE(calls.native_peer_data({{"id", "b"}, {"operation", "send"}, {"text", ""}}));
    ASSERT_TRUE(calls.native_peer_data({{"id", "b"}, {"operation", "send"}, {"text", "grazie"}}));
    EXPECT_TRUE(a_events->wait_for([](const Json& m) {
        return m == Json{{"type", "dataMessage"}, {"text", "grazie"}};
    }));
    std::string too_long(8001, 'x');
    EXPECT_EQ(calls.native_peer_data({{"id", "a"}, {"operation", "send"}, {"text", too_long}}).error(),
              "native-data-unavailable");
    EXPECT_TRUE(calls.native_peer_data({{"id", "a"}, {"operation", "send"}, {"text", too_long.substr(1)}}));

    // Closing b: its received tracks leave the engine and its channel goes quiet.
    EXPECT_EQ(value_of(calls.native_peer_close({{"id", "b"}})), Json(nullptr));
    EXPECT_EQ(calls.engine()->track(video_id).error(), "media-track-ended");
    auto heard = b_events->messages().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(b_events->messages().size(), heard);

    calls.native_calls_reset(Json::object());
    EXPECT_TRUE(calls.engine()->track_ids().empty());
    EXPECT_EQ(calls.native_peer_sdp({{"id", "a"}, {"operation", "offer"}, {"gather", false}}).error(),
              "native-peer-closed");
}

TEST_F(TwoPeers, RemoteCandidateByMidOnlyAndGatherEndsEarly) {
    ASSERT_TRUE(calls.native_peer_data({{"id", "a"}, {"operation", "open"}}));
    auto started = std::chrono::steady_clock::now();
    auto offer = sdp("a", "offer", true);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(sdp("b", "remote", false, offer), Json(nullptr));
    auto answer = sdp("b", "answer", false);
    ASSERT_TRUE(b_events->wait_for_type("ice"));
    EXPECT_EQ(sdp("a", "remote", false, answer), Json(nullptr));
    for (const auto& message : b_events->messages()) {
        if (message["type"] != "ice") continue;
        Json candidate{{"candidate", message["candidate"]["candidate"]},
                       {"sdpMid", message["candidate"]["sdpMid"]},
                       {"sdpMLineIndex", nullptr}};
        ASSERT_TRUE(calls.native_peer_ice({{"id", "a"}, {"candidate", candidate}}));
    }
    EXPECT_TRUE(a_events->wait_for_type("connection", "connected"));
    EXPECT_TRUE(b_events->wait_for_type("dataState", "open"));
}

TEST_F(TwoPeers, AReofferAnnouncesOnlyTheNewLine) {
    send_from_a(SourceKind::TestVideo);
    negotiate_from_a();
    ASSERT_TRUE(b_events->wait_for_type("connection", "connected"));
    ASSERT_EQ(track_events_of_b().size(), 1u);

    negotiate_from_a();
    EXPECT_EQ(track_events_of_b().size(), 1u) << "an unchanged re-offer announces nothing";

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

}  // namespace
}  // namespace plinthwick::calls
