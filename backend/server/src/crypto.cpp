#include "crypto.hpp"

#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <memory>

namespace plinthwick::backend {
namespace {

// The cost is an exponent: 10 means 2^10 = 1024 rounds. Each hash records its own cost, so a
// change here affects new hashes only and stored ones still verify.
constexpr int bcrypt_cost = 10;

// The bytes must be unsigned, since both nibbles index the digit table: 0xAF gives 10 and 15, so
// "af".
std::string to_hex(const unsigned char* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

}  // namespace

std::string random_hex(std::size_t bytes) {
    std::string buffer(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(buffer.data()), static_cast<int>(bytes));
    return to_hex(reinterpret_cast<const unsigned char*>(buffer.data()), bytes);
}

std::string sha256_hex(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return to_hex(digest.data(), size);
}

namespace {

std::string hmac_with(const EVP_MD* digest_kind, std::string_view key, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    HMAC(digest_kind, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), digest.data(), &size);
    // The length is passed because a raw digest may contain zero bytes, which would end a C string
    // early. SHA-256 gives 32 bytes, SHA-1 gives 20.
    return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

}  // namespace

std::string hmac_sha256(std::string_view key, std::string_view data) {
    return hmac_with(EVP_sha256(), key, data);
}

std::string hmac_sha1(std::string_view key, std::string_view data) {
    return hmac_with(EVP_sha1(), key, data);
}

namespace {

// Base64 in either alphabet; the standard one pads to whole quadruples.
std::string encode_base64(std::string_view data, std::string_view alphabet, bool pad) {
    std::string out;
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(data[at]); };
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes. Three bytes become four characters: "Man" gives "TWFu".
    for (; i + 2 < data.size(); i += 3) {
        unsigned value = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        out += alphabet[(value >> 6) & 63];
        out += alphabet[value & 63];
    }
    // One byte left fills two characters, the second with four zero bits at its end: "M" gives
    // "TQ", or "TQ==" when padded. Two bytes left fill three: "Ma" gives "TWE" or "TWE=".
    if (data.size() - i == 1) {
        unsigned value = byte(i) << 16;
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        if (pad) out += "==";
    } else if (data.size() - i == 2) {
        unsigned value = (byte(i) << 16) | (byte(i + 1) << 8);
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        out += alphabet[(value >> 6) & 63];
        if (pad) out += '=';
    }
    return out;
}

}  // namespace

std::string base64url_encode(std::string_view data) {
    return encode_base64(data, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);
}

std::string base64_encode(std::string_view data) {
    return encode_base64(data, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
}

namespace {

// Base64 in either alphabet: they differ in the two characters after the digits.
std::expected<std::string, std::string> decode_base64(std::string_view text, char plus, char slash) {
    auto value_of = [plus, slash](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == plus) return 62;
        if (c == slash) return 63;
        return -1;
    };
    // A last group of one character holds only 6 bits, too few for a byte, so no encoder produces
    // this length.
    if (text.size() % 4 == 1) return std::unexpected("bad base64 length");
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value = value_of(c);
        if (value < 0) return std::unexpected("bad base64 character");
        // Old bits may run off the top of the unsigned buffer harmlessly, as only the lowest bits
        // + 6 still matter. For "TWE" the count goes 6, 12 (emit, 4 left), 10 (emit, 2 left),
        // giving "Ma"; the leftover bits are dropped.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

}  // namespace

std::expected<std::string, std::string> base64url_decode(std::string_view text) {
    return decode_base64(text, '-', '_');
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
    std::size_t end = text.size();
    // Strips at most two "=", so a third stays in the text and is refused as a bad character.
    // Padded text must fill whole quadruples; unpadded text skips that check.
    for (int padding = 0; padding < 2 && end > 0 && text[end - 1] == '='; ++padding) --end;
    if (end != text.size() && text.size() % 4 != 0) return std::unexpected("bad base64 padding");
    return decode_base64(text.substr(0, end), '+', '/');
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because CRYPTO_memcmp reads a.size() bytes from both
    // sides. It takes the same time wherever the contents differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::expected<std::string, std::string> bcrypt_hash(std::string_view password) {
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> salt{};
    // With no random bytes passed in, the library draws the salt from the system's own source.
    if (!crypt_gensalt_rn("$2b$", bcrypt_cost, nullptr, 0, salt.data(), static_cast<int>(salt.size()))) {
        return std::unexpected("cannot make a bcrypt salt");
    }
    // crypt_data is tens of kilobytes, so it lives on the heap; make_unique also zeroes it, which
    // crypt_r needs before its first use.
    auto data = std::make_unique<crypt_data>();
    std::string pass(password);
    const char* hashed = crypt_r(pass.c_str(), salt.data(), data.get());
    // Failure can show as null or as a string starting with "*", which must never be stored as a
    // hash.
    if (!hashed || hashed[0] == '*') return std::unexpected("bcrypt failed");
    return std::string(hashed);
}

namespace {

// A hash of the server's own cost for a password nobody knows: checking a
// sign-in against it takes as long as checking a real one.
const std::string& stand_in_hash() {
    // Made on the first call and kept, so later calls cost only the caller's check. Going through
    // bcrypt_hash keeps its cost in step with bcrypt_cost.
    static const std::string hash = bcrypt_hash("stand-in for an unknown address").value_or("");
    return hash;
}

}  // namespace

bool bcrypt_verify(std::string_view password, const std::string& hash) {
    if (hash.empty()) return false;
    auto data = std::make_unique<crypt_data>();
    std::string pass(password);
    // The stored hash doubles as the setting: crypt_r reads the method, cost and salt from its
    // start, so the right password reproduces the whole string.
    const char* hashed = crypt_r(pass.c_str(), hash.c_str(), data.get());
    return hashed && hashed[0] != '*' && constant_time_equal(hashed, hash);
}

bool bcrypt_verify_in_constant_time(std::string_view password, const std::string& hash) {
    if (!hash.empty()) return bcrypt_verify(password, hash);
    bcrypt_verify(password, stand_in_hash());
    return false;
}

}  // namespace plinthwick::backend
