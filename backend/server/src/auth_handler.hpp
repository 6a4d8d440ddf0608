#pragma once

#include "config.hpp"
#include "http_types.hpp"
#include "pg.hpp"

#include <string>

namespace plinthwick::backend {

// /auth/v1: the account endpoints auth-js calls (sign-up, password sign-in,
// refresh-token rotation, user read and update, sign-out, recovery,
// verification links, invitations, a few admin calls, settings).
class AuthHandler {
public:
    AuthHandler(const Config& config, PgPool& pool) : config_(config), pool_(pool) {}

    HttpResponse handle(const HttpRequest& request, const std::string& subpath) const;

private:
    const Config& config_;
    PgPool& pool_;
};

// Whether an auth link may send the browser to `url`: the configured site's
// origin or a loopback address.
bool redirect_allowed(const std::string& url, const std::string& site_url);

}  // namespace plinthwick::backend
