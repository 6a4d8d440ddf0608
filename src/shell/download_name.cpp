/*
 * Reduces a suggested download name to a plain file name: the last path part is taken, cleaned,
 * trimmed and shortened, in that order.
 */
#include "shell/download_name.hpp"

namespace plinthwick::shell {

namespace {

constexpr std::size_t max_name_bytes = 255;

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

bool is_continuation_byte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Both kinds of slash separate, so "a\b/c.txt" gives "c.txt"; a trailing slash leaves nothing.
std::string_view last_path_part(std::string_view text) {
    auto slash = text.find_last_of("/\\");
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '.')) text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
    std::string kept;
    for (char c : last_path_part(suggested)) {
        // Dropped before trimming, so a control character cannot shield a leading dot.
        if (!is_control(static_cast<unsigned char>(c))) kept.push_back(c);
    }
    std::string name(trimmed(kept));
    if (name.size() > max_name_bytes) {
        // If a two-byte character fills bytes 254 and 255, name[255] is a continuation byte and
        // the cut moves back to 254.
        std::size_t cut = max_name_bytes;
        while (cut > 0 && is_continuation_byte(static_cast<unsigned char>(name[cut]))) --cut;
        name.resize(cut);
    }
    return name.empty() ? "download" : name;
}

}  // namespace plinthwick::shell
