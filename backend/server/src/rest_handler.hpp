#pragma once

#include "config.hpp"
#include "http_types.hpp"
#include "pg_async.hpp"
#include "request_auth.hpp"
#include "rest_shapes.hpp"
#include "schema_cache.hpp"

namespace plinthwick::backend {

// /rest/v1: the table and rpc endpoints postgrest-js calls. Each request runs
// in one transaction as the caller's role with its claims set, so row-level
// security decides what it sees and changes. Nothing here blocks: the
// database is reached through the connections of the I/O thread serving the
// request.
class RestHandler {
public:
    RestHandler(const Config& config, SchemaCacheHolder& schema)
        : config_(config), schema_(schema), tokens_(config.jwt_secret) {}

    Task<HttpResponse> handle(const HttpRequest& request, std::string subpath, LanePgPool& database);

private:
    const Config& config_;
    SchemaCacheHolder& schema_;
    VerifiedTokens tokens_;
    ReadStatements reads_;
};

}  // namespace plinthwick::backend
