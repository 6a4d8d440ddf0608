#pragma once

#include "http_types.hpp"

#include <common/json.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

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

// The tokens already verified: a client sends the same token with every
// request, and checking its signature and decoding its claims each time
// would cost more than the rest of a small request. A token is the key
// byte for byte, so only the very token that was verified is found; its
// expiry is checked on every use. Safe to share between threads.
class VerifiedTokens {
public:
    explicit VerifiedTokens(std::string jwt_secret) : jwt_secret_(std::move(jwt_secret)) {}

    // As identify_caller.
    std::expected<std::shared_ptr<const Caller>, TokenRejection> identify(const HttpRequest& request);
    std::expected<std::shared_ptr<const Caller>, TokenRejection> verify(const std::string& token,
                                                                        std::int64_t now_seconds);

private:
    // Beyond this many the cache starts over, so a stream of distinct tokens
    // cannot grow it without bound.
    static constexpr std::size_t capacity = 4096;
    struct Entry {
        std::shared_ptr<const Caller> caller;
        double expires_at;
    };

    const std::string jwt_secret_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace plinthwick::backend
