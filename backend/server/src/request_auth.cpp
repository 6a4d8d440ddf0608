#include "request_auth.hpp"

#include "jwt.hpp"

#include <chrono>

namespace plinthwick::backend {

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::expected<Caller, TokenRejection> verify_token(const std::string& token, const std::string& jwt_secret) {
    auto claims = verify_jwt(token, jwt_secret, unix_now());
    if (!claims) return std::unexpected(TokenRejection{claims.error() == "JWT expired", claims.error()});
    std::string role = claims->value("role", "");
    if (role != "anon" && role != "authenticated" && role != "service_role") {
        return std::unexpected(TokenRejection{false, "JWT role is not one the API serves"});
    }
    return Caller{role, *claims, token};
}

std::expected<Caller, TokenRejection> identify_caller(const HttpRequest& request, const std::string& jwt_secret) {
    std::string authorization = request.header("authorization");
    std::string token;
    if (authorization.size() > 7 && (authorization.starts_with("Bearer ") || authorization.starts_with("bearer "))) {
        token = authorization.substr(7);
    } else if (!authorization.empty()) {
        return std::unexpected(TokenRejection{false, "Authorization is not a Bearer token"});
    } else {
        token = request.header("apikey");
    }
    if (token.empty()) return std::unexpected(TokenRejection{false, "No API key found in request"});
    return verify_token(token, jwt_secret);
}

}  // namespace plinthwick::backend
