#pragma once

#include "pg.hpp"

#include <common/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plinthwick::backend {

// Who a unit of database work runs as. Every setting is local to the
// transaction, so a pooled connection carries nothing over to the next caller.
struct CallerContext {
    std::string role;  // the database role: anon, authenticated, service_role, ...
    Json claims;       // request.jwt.claims; null leaves it unset
    std::optional<std::string> search_path;
    bool read_only = false;                                     // GET-like work: writes are refused (25006)
    std::vector<std::pair<std::string, std::string>> settings;  // further settings, e.g. request.method
};

// The one statement that makes the session the caller: role, claims, search
// path and settings, every value bound as a parameter.
PgStatement caller_prelude(const CallerContext& context);

// One transaction as one caller, on a pooled connection. The first round trip
// carries the prelude with the caller's statements; whatever is not committed
// is rolled back when the transaction is dropped.
class CallerTransaction {
public:
    // Fails (with the pool's reason) when no connection is free in time.
    static std::expected<CallerTransaction, std::string> open(PgPool& pool, CallerContext context);

    // Runs `statements` in one round trip and keeps the transaction open.
    // Answers the results of `statements` only.
    std::expected<std::vector<PgResult>, PgError> run(const std::vector<PgStatement>& statements);
    std::expected<PgResult, PgError> exec(const PgStatement& statement);
    // Runs `statements` and commits, in the same round trip.
    std::expected<std::vector<PgResult>, PgError> finish(const std::vector<PgStatement>& statements);
    std::expected<void, PgError> commit();

private:
    CallerTransaction(PgPool::Lease lease, CallerContext context)
        : lease_(std::move(lease)), context_(std::move(context)) {}
    std::expected<std::vector<PgResult>, PgError> send(const std::vector<PgStatement>& statements, bool committing);

    PgPool::Lease lease_;
    CallerContext context_;
    bool begun_ = false;
    bool finished_ = false;
};

}  // namespace plinthwick::backend
