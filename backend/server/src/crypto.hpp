#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace plinthwick::backend {

std::string random_hex(std::size_t bytes);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view data);  // raw bytes
std::string hmac_sha1(std::string_view key, std::string_view data);    // raw bytes
std::string base64url_encode(std::string_view data);
std::expected<std::string, std::string> base64url_decode(std::string_view text);
// The standard alphabet, padded with "="; decoding takes it with or without padding.
std::string base64_encode(std::string_view data);
std::expected<std::string, std::string> base64_decode(std::string_view text);
bool constant_time_equal(std::string_view a, std::string_view b);

std::expected<std::string, std::string> bcrypt_hash(std::string_view password);
bool bcrypt_verify(std::string_view password, const std::string& hash);
// As bcrypt_verify, but an empty hash (no such user, no password set) still
// spends one bcrypt check, so the answer's timing does not tell which.
bool bcrypt_verify_in_constant_time(std::string_view password, const std::string& hash);

}  // namespace plinthwick::backend
