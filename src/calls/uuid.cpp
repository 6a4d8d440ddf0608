/*
 * Makes a UUID from sixteen random kernel bytes, with fixed bits set before printing.
 */
#include "calls/uuid.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace plinthwick::calls {

std::string random_uuid() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        // A short or interrupted read leaves a gap, so the loop asks for the rest.
        if (got > 0) filled += static_cast<std::size_t>(got);
    }
    // Sets version 4 and the standard variant: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in
    // byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace plinthwick::calls
