/*
 * Creates and checks signed tokens of the form header.payload.signature, with the segments in
 * base64url. Both directions compute HMAC-SHA256 over the encoded header and payload joined by a
 * dot, so the exact text matters, not just the JSON it stands for. Verification goes in a fixed
 * order of shape, algorithm, signature, payload and expiry, so claims are not parsed until the
 * signature has matched.
 */
#include "jwt.hpp"

#include "crypto.hpp"
#include "http_types.hpp"

namespace plinthwick::backend {

std::string sign_jwt(const Json& claims, const std::string& secret) {
    std::string signing_input =
        base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url_encode(claims.dump());
    return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

std::expected<Json, std::string> verify_jwt(const std::string& token, const std::string& secret,
                                            std::int64_t now_seconds) {
    auto first_dot = token.find('.');
    auto second_dot = first_dot == std::string::npos ? first_dot : token.find('.', first_dot + 1);
    if (second_dot == std::string::npos || token.find('.', second_dot + 1) != std::string::npos) {
        return std::unexpected("JWT is not three segments");
    }
    auto header_text = base64url_decode(std::string_view(token).substr(0, first_dot));
    if (!header_text) return std::unexpected("JWT header is not base64url");
    Json header = parse_wire_json(*header_text);
    if (!header.is_object() || header.value("alg", "") != "HS256") return std::unexpected("JWT algorithm is not HS256");

    std::string signing_input = token.substr(0, second_dot);
    auto signature = base64url_decode(std::string_view(token).substr(second_dot + 1));
    if (!signature || !constant_time_equal(*signature, hmac_sha256(secret, signing_input))) {
        return std::unexpected("JWT signature does not match");
    }
    // With dots at 3 and 7 the payload starts at 4 and is 7 - 3 - 1 = 3 characters long.
    auto payload_text = base64url_decode(std::string_view(token).substr(first_dot + 1, second_dot - first_dot - 1));
    if (!payload_text) return std::unexpected("JWT payload is not base64url");
    Json claims = parse_wire_json(*payload_text);
    if (!claims.is_object()) return std::unexpected("JWT payload is not an object");
    if (!claims.contains("exp") || !claims["exp"].is_number()) return std::unexpected("JWT has no expiry");
    // The expiry second itself is already too late: exp 1000 passes at 999 and fails at 1000.
    if (claims["exp"].get<double>() <= static_cast<double>(now_seconds)) return std::unexpected("JWT expired");
    return claims;
}

}  // namespace plinthwick::backend
