#pragma once

#include "config.hpp"
#include "http_types.hpp"
#include "pg.hpp"
#include "schema_cache.hpp"

namespace plinthwick::backend {

// /rest/v1: the table and rpc endpoints postgrest-js calls. Each request runs
// in one transaction as the caller's role with its claims set, so row-level
// security decides what it sees and changes.
class RestHandler {
public:
    RestHandler(const Config& config, PgPool& pool, SchemaCacheHolder& schema)
        : config_(config), pool_(pool), schema_(schema) {}

    HttpResponse handle(const HttpRequest& request, const std::string& subpath) const;

private:
    const Config& config_;
    PgPool& pool_;
    SchemaCacheHolder& schema_;
};

}  // namespace plinthwick::backend
