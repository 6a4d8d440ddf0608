#include "terminal/utf8_chunks.hpp"

#include <cstddef>

#include "common/utf8_text.hpp"

namespace plinthwick::terminal {

namespace {

// The length of the sequence a lead byte starts, or 0 for a byte that cannot
// start one.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Where an unfinished character starts at the very end of `text` (a lead
// byte followed by fewer continuation bytes than it needs), or npos.
std::size_t incomplete_tail_start(std::string_view text) {
    const std::size_t last = text.size();
    for (std::size_t back = 1; back <= 3 && back <= last; ++back) {
        const auto byte = static_cast<unsigned char>(text[last - back]);
        if (unicode::is_utf8_continuation(static_cast<char>(byte))) continue;
        const std::size_t needed = sequence_length(byte);
        return needed > back ? last - back : std::string_view::npos;
    }
    return std::string_view::npos;
}

}  // namespace

std::string take_utf8(std::string& pending, std::string_view bytes) {
    pending.append(bytes);
    std::string text;
    if (unicode::is_valid_utf8(pending)) {
        text.swap(pending);
        return text;
    }
    const std::size_t tail = incomplete_tail_start(pending);
    if (tail != std::string_view::npos && unicode::is_valid_utf8(std::string_view(pending).substr(0, tail))) {
        text = pending.substr(0, tail);
        pending.erase(0, tail);
        return text;
    }
    text = unicode::replace_invalid_utf8(pending);
    pending.clear();
    return text;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (const char byte : text) {
        if (unicode::is_utf8_continuation(byte)) continue;
        units += static_cast<unsigned char>(byte) >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace plinthwick::terminal
