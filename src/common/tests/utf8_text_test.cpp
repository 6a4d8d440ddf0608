/*
 * Runs trimming, searching, validation and repair over inputs at the edges of the Unicode rules,
 * such as spaces of several bytes, characters that only resemble spaces, and broken sequences.
 */
#include "common/utf8_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plinthwick::unicode {
namespace {

TEST(UnicodeText, TrimsEveryWhiteSpaceCodePoint) {
    // The first three rows cover both ends of each range in is_unicode_space and its single
    // values; the later ones hold what must survive and text that trims to nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" \t\n\v\f\r x \r\n", "x"},
        {"\u0085\u00a0\u1680x\u2000\u200a", "x"},
        {"\u2028\u2029\u202f\u205f\u3000a b\u3000", "a b"},
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero width space is not White_Space
        {"\ufeffx", "\ufeffx"},
        {"   ", ""},
        {"", ""},
        {" \xff ", "\xff"},          // invalid bytes are content
        {" \xe2\x80 ", "\xe2\x80"},  // a cut-off space sequence is content too
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(trim_unicode_space(text), trimmed);
    }
}

TEST(UnicodeText, FindsWhiteSpaceAnywhere) {
    EXPECT_TRUE(contains_unicode_space("a\u00a0b"));
    EXPECT_TRUE(contains_unicode_space("ab\u3000"));
    // Neither the multibyte letters nor the zero width space may count as white space.
    EXPECT_FALSE(contains_unicode_space("https://例え.jp/\u200b"));
    EXPECT_FALSE(contains_unicode_space(""));
}

TEST(UnicodeText, ValidatesAndRepairsUtf8) {
    // Holds sequences of one, two, three and four bytes.
    EXPECT_TRUE(is_valid_utf8("città 例え 😀"));
    // Each bad byte becomes its own U+FFFD, so the three bytes of a surrogate give three.
    const std::vector<std::pair<std::string, std::string>> invalid = {
        {"a\xff", "a\uFFFD"},
        {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong "/"
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"ok\xe2\x82", "ok\uFFFD\uFFFD"},                  // cut short
    };
    for (const auto& [bytes, repaired] : invalid) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(is_valid_utf8(bytes));
        EXPECT_EQ(replace_invalid_utf8(bytes), repaired);
    }
}

}  // namespace
}  // namespace plinthwick::unicode
