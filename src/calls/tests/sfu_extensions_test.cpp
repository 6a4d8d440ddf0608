#include "calls/sfu_extensions.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plinthwick::calls {
namespace {

const std::string kOrientation = "urn:3gpp:video-orientation";

std::string extmap(int id, const std::string& uri) {
    return "a=extmap:" + std::to_string(id) + " " + uri + "\r\n";
}

TEST(SfuExtensionIds, FixedAndDynamicIdsStayStableAcrossOffers) {
    SfuExtensionIds ids;
    auto first = ids.offer("v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n" + extmap(1, std::string(kMidUri)) +
                           extmap(3, kOrientation));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first,
              "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n" + extmap(2, std::string(kMidUri)) + extmap(5, kOrientation));
    auto later = ids.offer("m=video 9 X 96\n" + std::string("a=extmap:4 ") + kOrientation + "\n" + "a=extmap:9 " +
                           std::string(kMidUri) + "\n" + "a=extmap:7 " + std::string(kTransportWideCcUri) + "\n");
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, "m=video 9 X 96\na=extmap:5 " + kOrientation + "\na=extmap:2 " + std::string(kMidUri) +
                          "\na=extmap:1 " + std::string(kTransportWideCcUri) + "\n");
}

TEST(SfuExtensionIds, SameUriInTwoSectionsGetsOneIdAndDirectionIsKept) {
    SfuExtensionIds ids;
    auto out = ids.offer(
        "m=audio 9 X 111\r\na=extmap:9/sendonly urn:x:a\r\nm=video 9 X 96\r\n"
        "a=extmap:11 urn:x:a\r\na=extmap:4/sendonly urn:ietf:params:rtp-hdrext:sdes:mid");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out,
              "m=audio 9 X 111\r\na=extmap:5/sendonly urn:x:a\r\nm=video 9 X 96\r\n"
              "a=extmap:5 urn:x:a\r\na=extmap:2/sendonly urn:ietf:params:rtp-hdrext:sdes:mid");
}

TEST(SfuExtensionIds, EncryptedExtensionsAreKeyedWithTheirInnerUri) {
    SfuExtensionIds ids;
    auto out = ids.offer(
        "a=extmap:1 urn:ietf:params:rtp-hdrext:encrypt urn:x:a\n"
        "a=extmap:2 urn:ietf:params:rtp-hdrext:encrypt urn:x:b\n"
        "a=extmap:3 urn:x:a\n");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out,
              "a=extmap:5 urn:ietf:params:rtp-hdrext:encrypt urn:x:a\n"
              "a=extmap:6 urn:ietf:params:rtp-hdrext:encrypt urn:x:b\n"
              "a=extmap:7 urn:x:a\n");
}

std::string eleven_extensions(const std::string& section_attribute) {
    std::string sdp = "v=0\r\nm=audio 9 X 111\r\nm=video 9 X 96\r\n" + section_attribute;
    for (int i = 0; i < 11; ++i) sdp += extmap(1, "urn:x:" + std::to_string(i));
    return sdp;
}

TEST(SfuExtensionIds, IdsAboveFifteenNeedExtmapAllowMixed) {
    SfuExtensionIds without;
    EXPECT_EQ(without.offer(eleven_extensions("")).error(), "sfu-rtp-extensions-require-extmap-allow-mixed");
    // The failing key was kept: the next offer numbers it 16 again.
    auto again = without.offer("a=extmap-allow-mixed\r\n" + extmap(1, "urn:x:10"));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, "a=extmap-allow-mixed\r\n" + extmap(16, "urn:x:10"));

    SfuExtensionIds in_section;
    auto out = in_section.offer(eleven_extensions("a=extmap-allow-mixed\r\n"));
    ASSERT_TRUE(out);
    EXPECT_NE(out->find(extmap(16, "urn:x:10")), std::string::npos);

    SfuExtensionIds other_section;
    auto refused = other_section.offer(
        "v=0\r\nm=audio 9 X 111\r\na=extmap-allow-mixed\r\nm=video 9 X 96\r\n" +
        eleven_extensions("").substr(std::string("v=0\r\nm=audio 9 X 111\r\nm=video 9 X 96\r\n").size()));
    EXPECT_EQ(refused.error(), "sfu-rtp-extensions-require-extmap-allow-mixed");
}

TEST(SfuExtensionIds, RefusesMalformedLines) {
    struct Case {
        const char* line;
        const char* error;
    };
    for (auto [line, error] : {
             Case{"a=extmap:0 urn:x:a", "invalid-sfu-rtp-extension-id"},
             Case{"a=extmap:256 urn:x:a", "invalid-sfu-rtp-extension-id"},
             Case{"a=extmap:x urn:x:a", "invalid-sfu-rtp-extension-id"},
             Case{"a=extmap: ", "invalid-sfu-rtp-extension-id"},
             Case{"a=extmap:3", "invalid-sfu-rtp-extension-uri"},
             Case{"a=extmap:3 urn:ietf:params:rtp-hdrext:encrypt", "invalid-sfu-rtp-extension-uri"},
         }) {
        SfuExtensionIds ids;
        auto out = ids.offer(std::string("v=0\r\n") + line + "\r\n");
        ASSERT_FALSE(out) << line;
        EXPECT_EQ(out.error(), error) << line;
    }
    SfuExtensionIds ids;
    EXPECT_TRUE(ids.offer("a=extmap:+7 urn:x:a\n"));
}

TEST(SfuExtensionIds, RefusesTheKeyAfterId255) {
    SfuExtensionIds ids;
    std::string sdp = "a=extmap-allow-mixed\n";
    for (int i = 0; i < 250; ++i) sdp += "a=extmap:1 urn:x:" + std::to_string(i) + "\n";
    auto out = ids.offer(sdp);
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("a=extmap:255 urn:x:249\n"), std::string::npos);
    EXPECT_EQ(ids.offer("a=extmap:1 urn:x:more\n").error(), "sfu-rtp-extension-limit");
}

}  // namespace
}  // namespace plinthwick::calls
