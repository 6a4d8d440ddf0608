#pragma once

#include "http_types.hpp"

#include <common/json.hpp>

#include <expected>
#include <string>

namespace plinthwick::backend {

struct Caller {
    std::string role;  // anon, authenticated or service_role
    Json claims;
    std::string token;
};

struct TokenRejection {
    bool expired = false;
    std::string reason;
};

// The caller of a REST or auth request: the Bearer token, else the apikey
// header, verified against the JWT secret. No token at all is refused, as on
// a hosted project.
std::expected<Caller, TokenRejection> identify_caller(const HttpRequest& request, const std::string& jwt_secret);
std::expected<Caller, TokenRejection> verify_token(const std::string& token, const std::string& jwt_secret);
std::int64_t unix_now();

}  // namespace plinthwick::backend
