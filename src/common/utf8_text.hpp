#pragma once

#include <string>
#include <string_view>

namespace plinthwick::unicode {

// True for the code points of the Unicode White_Space property.
bool is_unicode_space(char32_t code_point);

// `text` without the Unicode white space at both ends. Bytes that are not
// valid UTF-8 are never white space.
std::string_view trim_unicode_space(std::string_view text);

bool contains_unicode_space(std::string_view text);

bool is_valid_utf8(std::string_view text);

// `bytes` with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

// `text` split at runs of Unicode white space and the pieces joined with one
// space: no white space at either end, single spaces between words.
std::string collapse_unicode_space(std::string_view text);

// `text` without ASCII blanks (space, tab, CR, LF, VT, FF) at both ends.
std::string trim_ascii_space(std::string_view text);

// True for the second to fourth bytes of a UTF-8 sequence, where a cut would
// split a code point.
inline bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first `count` code points of `text`, and how many code points it has.
// A byte that is not valid UTF-8 counts as one.
std::string_view first_code_points(std::string_view text, std::size_t count);
std::size_t count_code_points(std::string_view text);

}  // namespace plinthwick::unicode
