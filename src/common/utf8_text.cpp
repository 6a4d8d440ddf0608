/*
 * Walks UTF-8 text one code point at a time to trim, search, check, repair, collapse, cut and
 * count it. Apart from trim_ascii_space, these functions rely on decode_at, which reports a broken
 * position as length 0. is_valid_utf8 stops there, while the others step over one byte, so each
 * walk moves forward and recovers at the next valid sequence. The returned views point into the
 * caller's text, which must outlive them.
 */
#include "common/utf8_text.hpp"

#include <cstddef>
#include <optional>

namespace plinthwick::unicode {
namespace {

// Test length for failure, not code_point: a real NUL also has code point 0, but length 1.
struct Decoded {
    char32_t code_point;
    std::size_t length;  // 0 when the bytes at the position are not valid UTF-8
};

// What a first byte tells: the bytes in the sequence, its own share of the value bits, and the
// least value that needs such a length.
struct LeadByte {
    std::size_t length;
    char32_t payload;
    char32_t smallest;  // below it the form is overlong
};

// The high bits give the length: 0xE2 & 0xF0 is 0xE0, so three bytes with payload 2. Continuation
// bytes and 0xF8 upwards match no pattern.
std::optional<LeadByte> multibyte_lead(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return LeadByte{2, char32_t{lead & 0x1Fu}, 0x80};
    if ((lead & 0xF0) == 0xE0) return LeadByte{3, char32_t{lead & 0x0Fu}, 0x800};
    if ((lead & 0xF8) == 0xF0) return LeadByte{4, char32_t{lead & 0x07u}, 0x10000};
    return std::nullopt;
}

// Decodes the code point starting at `position`, refusing overlong forms,
// surrogates and values past U+10FFFF.
Decoded decode_at(std::string_view text, std::size_t position) {
    const auto first = static_cast<unsigned char>(text[position]);
    if (first < 0x80) return {first, 1};

    const std::optional<LeadByte> lead = multibyte_lead(first);
    // The length is checked here so that the loop cannot read past the end of a sequence cut
    // short.
    if (!lead || position + lead->length > text.size()) return {0, 0};
    char32_t code_point = lead->payload;
    for (std::size_t i = 1; i < lead->length; ++i) {
        const auto byte = static_cast<unsigned char>(text[position + i]);
        if (!is_utf8_continuation(static_cast<char>(byte))) return {0, 0};
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    // C0 AF adds up to 0x2F, below the 0x80 that two bytes must reach, and F4 90 80 80 to
    // 0x110000; both are refused.
    if (code_point < lead->smallest || surrogate || code_point > 0x10FFFF) return {0, 0};
    return {code_point, lead->length};
}

// Sets length whatever the answer, and to 1 for a broken byte, so callers can always add it to
// move on. position must be inside the text.
bool is_space_at(std::string_view text, std::size_t position, std::size_t& length) {
    const Decoded decoded = decode_at(text, position);
    length = decoded.length == 0 ? 1 : decoded.length;
    return decoded.length != 0 && is_unicode_space(decoded.code_point);
}

}  // namespace

// Zero width space, U+200B, lies just past the 0x2000 to 0x200A range and is not included.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte that is not white space
    std::size_t position = 0;
    bool seen_content = false;
    while (position < text.size()) {
        std::size_t length = 0;
        const bool space = is_space_at(text, position, length);
        if (!space) {
            if (!seen_content) begin = position;
            seen_content = true;
            // Moves only on content, so inner spaces stay and trailing ones fall away: " a b "
            // gives begin 1 and end 4.
            end = position + length;
        }
        position += length;
    }
    return seen_content ? text.substr(begin, end - begin) : std::string_view{};
}

bool contains_unicode_space(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t length = 0;
        if (is_space_at(text, position, length)) return true;
        position += length;
    }
    return false;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const Decoded decoded = decode_at(text, position);
        if (decoded.length == 0) return false;
        position += decoded.length;
    }
    return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    // Only a first guess: a replaced byte grows to three, so the string may still have to grow.
    result.reserve(bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        const Decoded decoded = decode_at(bytes, position);
        if (decoded.length == 0) {
            result += replacement;
            // Skipping a single byte keeps valid text right after a broken start: E2 41 becomes
            // U+FFFD and "A".
            ++position;
        } else {
            result += bytes.substr(position, decoded.length);
            position += decoded.length;
        }
    }
    return result;
}

std::string collapse_unicode_space(std::string_view text) {
    std::string result;
    bool pending_space = false;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t length = 0;
        if (is_space_at(text, position, length)) {
            // A space is only remembered here, and only after some content; it is written when
            // more content follows. So " a  b " becomes "a b", with nothing at either end.
            pending_space = !result.empty();
        } else {
            if (pending_space) result += ' ';
            pending_space = false;
            result += text.substr(position, length);
        }
        position += length;
    }
    return result;
}

// The cut falls between code points, never inside a valid one: one code point of "è!" is two
// bytes. A count beyond the text returns all of it.
std::string_view first_code_points(std::string_view text, std::size_t count) {
    std::size_t position = 0;
    for (std::size_t taken = 0; taken < count && position < text.size(); ++taken) {
        const Decoded decoded = decode_at(text, position);
        position += decoded.length == 0 ? 1 : decoded.length;
    }
    return text.substr(0, position);
}

// "ok" followed by the cut-off bytes E2 82 counts as 4.
std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t position = 0; position < text.size(); ++count) {
        const Decoded decoded = decode_at(text, position);
        position += decoded.length == 0 ? 1 : decoded.length;
    }
    return count;
}

// Searching byte by byte is enough, since ASCII values never occur inside a multibyte sequence.
// Unlike trim_unicode_space, it returns a copy.
std::string trim_ascii_space(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    auto first = text.find_first_not_of(blanks);
    // Empty or all-blank text ends here, before last - first + 1 is worked out from positions that
    // do not exist.
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return std::string{text.substr(first, last - first + 1)};
}

}  // namespace plinthwick::unicode
