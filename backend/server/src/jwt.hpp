#pragma once

#include <common/json.hpp>

#include <cstdint>
#include <expected>
#include <string>

namespace plinthwick::backend {

// HS256 only: any other algorithm (including "none") is refused, as is a
// token without an expiry or past it.
std::string sign_jwt(const Json& claims, const std::string& secret);
std::expected<Json, std::string> verify_jwt(const std::string& token, const std::string& secret,
                                            std::int64_t now_seconds);

}  // namespace plinthwick::backend
