/*
 * Works out who is calling from a token and the role it claims. `identify_caller` and
 * `VerifiedTokens::identify` take the token from the request's headers by the same rules; the
 * first verifies it on each call, while the second keeps verified callers and looks there first. A
 * kept caller is checked against its expiry time on each lookup, so it is not handed out once its
 * token has expired.
 */
#include "request_auth.hpp"

#include "jwt.hpp"

#include <chrono>

namespace plinthwick::backend {

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// A verified token's caller, when its role is one the API serves.
std::expected<Caller, TokenRejection> caller_of(const std::string& token, Json claims) {
    std::string role = claims.value("role", "");
    if (role != "anon" && role != "authenticated" && role != "service_role") {
        return std::unexpected(TokenRejection{false, "JWT role is not one the API serves"});
    }
    return Caller{role, std::move(claims), token};
}

// The Bearer token, else the apikey header.
std::expected<std::string, TokenRejection> request_token(const HttpRequest& request) {
    std::string authorization = request.header("authorization");
    std::string token;
    // "Bearer " is 7 characters, so the bare prefix holds no token. It falls to the next branch
    // and is refused, even if an apikey header is present.
    if (authorization.size() > 7 && (authorization.starts_with("Bearer ") || authorization.starts_with("bearer "))) {
        token = authorization.substr(7);
    } else if (!authorization.empty()) {
        return std::unexpected(TokenRejection{false, "Authorization is not a Bearer token"});
    } else {
        token = request.header("apikey");
    }
    if (token.empty()) return std::unexpected(TokenRejection{false, "No API key found in request"});
    return token;
}

}  // namespace

std::expected<Caller, TokenRejection> verify_token(const std::string& token, const std::string& jwt_secret) {
    auto claims = verify_jwt(token, jwt_secret, unix_now());
    // The flag hangs on the exact text "JWT expired" from `verify_jwt`; other wording would report
    // an expired token as an invalid one.
    if (!claims) return std::unexpected(TokenRejection{claims.error() == "JWT expired", claims.error()});
    return caller_of(token, std::move(*claims));
}

std::expected<Caller, TokenRejection> identify_caller(const HttpRequest& request, const std::string& jwt_secret) {
    auto token = request_token(request);
    if (!token) return std::unexpected(token.error());
    return verify_token(*token, jwt_secret);
}

std::expected<std::shared_ptr<const Caller>, TokenRejection> VerifiedTokens::identify(const HttpRequest& request) {
    auto token = request_token(request);
    if (!token) return std::unexpected(token.error());
    return verify(*token, unix_now());
}

std::expected<std::shared_ptr<const Caller>, TokenRejection> VerifiedTokens::verify(const std::string& token,
                                                                                    std::int64_t now_seconds) {
    {
        // The lock is released before `verify_jwt` runs, so other requests need not wait for it.
        // Two threads may verify the same new token; the later insert replaces the earlier entry.
        std::lock_guard lock(mutex_);
        if (auto found = entries_.find(token); found != entries_.end()) {
            if (found->second.expires_at <= static_cast<double>(now_seconds)) {
                entries_.erase(found);
                return std::unexpected(TokenRejection{true, "JWT expired"});
            }
            return found->second.caller;
        }
    }
    auto claims = verify_jwt(token, jwt_secret_, now_seconds);
    if (!claims) return std::unexpected(TokenRejection{claims.error() == "JWT expired", claims.error()});
    auto caller = caller_of(token, std::move(*claims));
    // Rejected tokens are not kept and are verified anew each time.
    if (!caller) return std::unexpected(caller.error());
    auto shared = std::make_shared<const Caller>(std::move(*caller));
    double expires_at = shared->claims.at("exp").get<double>();
    std::lock_guard lock(mutex_);
    // A full map is emptied whole; callers already handed out live on through their shared
    // pointers.
    if (entries_.size() >= capacity) entries_.clear();
    entries_.insert_or_assign(token, Entry{shared, expires_at});
    return shared;
}

}  // namespace plinthwick::backend
