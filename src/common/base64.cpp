/*
 * Encodes three bytes at a time into four characters of six bits each.
 */
#include "common/base64.hpp"

#include <cstddef>
#include <cstdint>

namespace plinthwick {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Zero past the end lets a short last group be built like a full one. The unsigned cast keeps
// bytes above 0x7F from sign-extending over their neighbours.
std::uint32_t byte_at(std::string_view bytes, std::size_t at) {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
    // Padding is whatever the loop leaves unwritten: 4 bytes give (4 + 2) / 3 * 4 = 8 characters,
    // the last two staying '='.
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    std::size_t out = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::uint32_t group = byte_at(bytes, at) << 16 | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2);
        const std::size_t present = bytes.size() - at;
        text[out] = alphabet[group >> 18 & 63];
        text[out + 1] = alphabet[group >> 12 & 63];
        if (present > 1) text[out + 2] = alphabet[group >> 6 & 63];
        if (present > 2) text[out + 3] = alphabet[group & 63];
        out += 4;
    }
    return text;
}

}  // namespace plinthwick
