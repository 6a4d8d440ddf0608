#include "terminal/utf8_chunks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace plinthwick::terminal {
namespace {

TEST(TakeUtf8, CarriesACutCharacterToTheNextRead) {
    std::string pending;
    // "€" is E2 82 AC: its first byte ends one read, the rest start the next.
    EXPECT_EQ(take_utf8(pending, "ab\xE2"), "ab");
    EXPECT_EQ(pending, "\xE2");
    EXPECT_EQ(take_utf8(pending, "\x82"), "");
    EXPECT_EQ(take_utf8(pending, "\xAC!"), "\xE2\x82\xAC!");
    EXPECT_TRUE(pending.empty());
}

TEST(TakeUtf8, ReplacesInvalidBytesAndKeepsNothing) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    for (const auto& [bytes, text] : std::vector<Case>{
             {"a\xFF!", "a\xEF\xBF\xBD!"},
             {"\x80", "\xEF\xBF\xBD"},
             {"a\xFF\xE2", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
         }) {
        std::string pending;
        EXPECT_EQ(take_utf8(pending, bytes), text);
        EXPECT_TRUE(pending.empty());
    }
}

TEST(Utf16Length, CountsWhatThePageCounts) {
    for (const auto& [text, units] : std::vector<std::pair<std::string, std::size_t>>{
             {"", 0},
             {"ab\n", 3},
             {"\xC3\xA0\xE2\x82\xAC", 2},  // "à€": one unit each
             {"\xF0\x9F\x98\x80x", 3},     // an emoji is a surrogate pair
             {"\xEF\xBF\xBD", 1},          // the replacement character
         }) {
        EXPECT_EQ(utf16_length(text), units) << text;
    }
}

}  // namespace
}  // namespace plinthwick::terminal
