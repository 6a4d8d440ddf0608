#include <gtest/gtest.h>

#include "calls/held_lines.hpp"
#include "calls/ice_servers.hpp"
#include "calls/records.hpp"
#include "calls/sdp_text.hpp"

namespace plinthwick::calls {
namespace {

TEST(WithCandidates, WritesCandidatesAfterTheirMidWithCrlf) {
    Sdp sdp{"offer", "v=0\nm=audio 9 X 111\r\na=mid:0\nm=video 9 X 96\na=mid:1\na=mid:"};
    std::vector<Candidate> candidates{
        {"candidate:1 1 UDP 1 10.0.0.1 5000 typ host", "0", 0},
        {"candidate:2 1 UDP 1 10.0.0.1 5002 typ host", "9", 0},
        {"candidate:3 1 UDP 1 10.0.0.1 5004 typ host", std::nullopt, 0},
        {"candidate:4 1 UDP 1 10.0.0.1 5006 typ host", "1", 1},
    };
    auto out = with_candidates(sdp, candidates);
    EXPECT_EQ(out.type, "offer");
    EXPECT_EQ(out.sdp,
              "v=0\r\nm=audio 9 X 111\r\na=mid:0\r\na=candidate:1 1 UDP 1 10.0.0.1 5000 typ host\r\n"
              "m=video 9 X 96\r\na=mid:1\r\na=candidate:4 1 UDP 1 10.0.0.1 5006 typ host\r\na=mid:\r\n");
}

// An SFU offer of two lines: audio with `audio`'s direction, video with `video`'s.
std::string sfu_offer(const char* audio, const char* video) {
    return std::string("v=0\r\na=group:BUNDLE 0 1\r\nm=audio 9 X 111\r\na=") + audio +
           "\r\na=mid:0\r\nm=video 9 X 96\r\na=" + video + "\r\na=mid:1\r\n";
}

TEST(HeldLines, KeepsALineTheFarSideIdlesInItsLastDirectionUntilItIsReused) {
    HeldLines held;
    EXPECT_EQ(held.offer(sfu_offer("sendonly", "sendonly")), sfu_offer("sendonly", "sendonly"));
    EXPECT_EQ(held.answer(sfu_offer("recvonly", "recvonly")), sfu_offer("recvonly", "recvonly"));

    // The stream of the audio line went away: the library keeps receiving, the far side reads it idle.
    EXPECT_EQ(held.offer(sfu_offer("inactive", "sendonly")), sfu_offer("sendonly", "sendonly"));
    EXPECT_EQ(held.answer(sfu_offer("recvonly", "recvonly")), sfu_offer("inactive", "recvonly"));
    EXPECT_EQ(held.offer(sfu_offer("inactive", "inactive")), sfu_offer("sendonly", "sendonly"));
    EXPECT_EQ(held.answer(sfu_offer("recvonly", "recvonly")), sfu_offer("inactive", "inactive"));

    // The far side hands the video line to a new stream.
    EXPECT_EQ(held.offer(sfu_offer("inactive", "sendonly")), sfu_offer("sendonly", "sendonly"));
    EXPECT_EQ(held.answer(sfu_offer("recvonly", "recvonly")), sfu_offer("inactive", "recvonly"));
}

TEST(HeldLines, LeavesLinesNeverActiveAndEveryOtherByteAlone) {
    HeldLines held;
    std::string idle_from_the_start = "v=0\nm=audio 9 X 111\na=inactive\na=mid:a\nm=video 0 X 96\na=mid:v";
    EXPECT_EQ(held.offer(idle_from_the_start), idle_from_the_start);
    EXPECT_EQ(held.answer(idle_from_the_start), idle_from_the_start);
    EXPECT_EQ(held.offer("v=0\nm=audio 9 X 111\na=sendrecv\na=mid:a\n"), "v=0\nm=audio 9 X 111\na=sendrecv\na=mid:a\n");
    EXPECT_EQ(held.offer("v=0\nm=audio 9 X 111\na=inactive\na=mid:a\n"), "v=0\nm=audio 9 X 111\na=sendrecv\na=mid:a\n");
}

TEST(Records, ReadObjectsAndArraysAndWriteInKeyOrder) {
    auto from_array = candidate_from_json(Json::array({"candidate:x", nullptr, nullptr}));
    ASSERT_TRUE(from_array);
    EXPECT_FALSE(from_array->sdp_mid);
    EXPECT_FALSE(from_array->sdp_mline_index);
    auto config = ice_config_from_json(Json{{"urls", {"stun:a"}}, {"username", nullptr}});
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->username);
    EXPECT_EQ(to_json(Candidate{"candidate:x", "0", 0}),
              Json::parse(R"({"candidate":"candidate:x","sdpMid":"0","sdpMLineIndex":0})"));
    EXPECT_EQ(to_json(Sdp{"answer", "v=0"}), Json::parse(R"({"type":"answer","sdp":"v=0"})"));
}

TEST(IceServers, ConvertsUrlsToLibraryUris) {
    auto uris = ice_server_uris({
        IceConfig{{"stun:stun.example.org", "stun:second.example.org:1"}, std::nullopt, std::nullopt},
        IceConfig{{"turn:turn.example.org:3479?transport=tcp", "turns:[2001:db8::1]"}, "us er", "p@ss:w"},
        IceConfig{{"turn:plain.example.org"}, std::nullopt, std::nullopt},
    });
    ASSERT_TRUE(uris);
    EXPECT_EQ(uris->stun, (std::vector<std::string>{"stun://stun.example.org:3478", "stun://second.example.org:1"}));
    ASSERT_EQ(uris->turn.size(), 3u);
    EXPECT_EQ(uris->turn[0], "turn://us%20er:p%40ss%3Aw@turn.example.org:3479?transport=tcp");
    EXPECT_EQ(uris->turn[1], "turns://us%20er:p%40ss%3Aw@[2001:db8::1]:5349");
    EXPECT_EQ(uris->turn[2], "turn://:@plain.example.org:3478");
    for (const char* bad : {"http://x", "turn:", "stun", "turn:user@host"})
        EXPECT_FALSE(ice_server_uris({IceConfig{{bad}, std::nullopt, std::nullopt}})) << bad;
}

TEST(SdpText, SyntaxChecksNameTheOffendingLine) {
    EXPECT_TRUE(check_sdp_syntax("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\nm=audio 9 UDP 111\r\n"));
    EXPECT_EQ(check_sdp_syntax("v=0\r\nbogus\r\nm=audio 9 UDP 111\r\n").error(),
              "Failed to parse sdp: bogus - Invalid SDP line.");
    EXPECT_FALSE(check_sdp_syntax("hello"));
    EXPECT_FALSE(check_sdp_syntax("v=0\r\nm=audio nine UDP 111\r\n"));
    EXPECT_TRUE(check_candidate_syntax("candidate:1 1 udp 2015363327 127.0.0.1 20000 typ host"));
    EXPECT_EQ(check_candidate_syntax("candidate:1 1 udp").error(),
              "Failed to parse sdp: candidate:1 1 udp - Invalid candidate");
    EXPECT_FALSE(check_candidate_syntax("garbage"));
}

TEST(SdpText, MediaSectionsTellWhatTheFarSideSends) {
    auto sections = media_sections(
        "v=0\r\na=sendrecv\r\n"
        "m=video 9 X 96\r\na=mid:v\r\na=sendonly\r\na=ssrc:1 msid:stream video-track\r\n"
        "m=audio 0 X 111\r\na=mid:a\r\na=bundle-only\r\na=msid:janus janus1\r\n"
        "m=audio 0 X 111\r\na=mid:gone\r\n"
        "m=video 9 X 96\r\na=mid:r\r\na=recvonly\r\n"
        "m=application 9 X webrtc-datachannel\r\na=mid:d\r\n");
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].kind, "video");
    EXPECT_TRUE(sections[0].far_side_sends);
    EXPECT_EQ(sections[0].track_id, "video-track");
    EXPECT_EQ(sections[1].mid, "a");
    EXPECT_TRUE(sections[1].far_side_sends);
    EXPECT_EQ(sections[1].track_id, "janus1");
    EXPECT_FALSE(sections[2].far_side_sends);
    EXPECT_FALSE(sections[3].far_side_sends);
    EXPECT_EQ(sections[3].index, 3);
}

}  // namespace
}  // namespace plinthwick::calls
