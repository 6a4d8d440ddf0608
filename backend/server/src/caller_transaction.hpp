#pragma once

#include "pg.hpp"
#include "pg_async.hpp"

#include <common/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plinthwick::backend {

// Who a unit of database work runs as. On the blocking pool every setting is
// local to the transaction; on an event loop's connections they are made at
// session level and kept for the next caller who wants exactly the same.
struct CallerContext {
    std::string role;  // the database role: anon, authenticated, service_role, ...
    Json claims;       // request.jwt.claims; null leaves it unset (empty at session level)
    std::optional<std::string> search_path;
    bool read_only = false;                                     // GET-like work: writes are refused (25006)
    std::vector<std::pair<std::string, std::string>> settings;  // further settings, e.g. request.method
};

// The one statement that makes the session the caller: role, claims, search
// path and settings, every value bound as a parameter.
PgStatement caller_prelude(const CallerContext& context);

// The caller's settings as the session carries them. Every one has a value
// (claims absent are empty, read-only is on or off), so none of an earlier
// caller's can remain when they are set.
SessionSettings caller_session_settings(const CallerContext& context);

// What a session must be given to carry `wanted`: the values it lacks (all
// of them when it is not settled) and, emptied, the names it carries that
// `wanted` lacks.
SessionSettings session_changes(const SessionSettings& wanted, const SessionMemory& session);

// The statement that makes `changes` at session level, every name and value
// bound as a parameter; for a read-only caller the transaction it runs in is
// made read-only too, as it may have begun read-write.
PgStatement session_prelude(const SessionSettings& changes, bool read_only);

// The round trips of one caller's transaction: the first carries BEGIN (or
// not, when it also commits) and the prelude ahead of the caller's
// statements; the results answered are the caller's only.
class CallerRoundTrips {
public:
    // Settings local to the transaction.
    explicit CallerRoundTrips(CallerContext context) : context_(std::move(context)) {}
    // Settings at session level on the connection `session` describes, with
    // the caller's session settings (caller_session_settings) as `wanted`: no
    // prelude when its settled settings are those already. The memory is
    // unsettled until this transaction commits.
    CallerRoundTrips(CallerContext context, SessionSettings wanted, SessionMemory& session);

    struct Batch {
        std::vector<PgStatement> statements;
        std::size_t opened_with = 0;   // results ahead of the caller's: BEGIN and the prelude
        bool explicit_commit = false;  // a COMMIT closes it
    };
    // What to send next, or why nothing may be sent.
    std::expected<Batch, PgError> next(const std::vector<PgStatement>& statements, bool committing);
    std::expected<std::vector<PgResult>, PgError> settle(const Batch& batch,
                                                         std::expected<std::vector<PgResult>, PgError> results,
                                                         bool committing);

private:
    PgStatement begin_statement() const;
    PgStatement prelude() const;

    CallerContext context_;
    SessionMemory* session_ = nullptr;  // null: settings local to the transaction
    SessionSettings wanted_;            // the caller's session settings, in session mode
    SessionSettings changes_;           // what the session lacks of them
    bool prelude_needed_ = true;
    bool begun_ = false;
    bool finished_ = false;
};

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
        : lease_(std::move(lease)), trips_(std::move(context)) {}
    std::expected<std::vector<PgResult>, PgError> send(const std::vector<PgStatement>& statements, bool committing);

    PgPool::Lease lease_;
    CallerRoundTrips trips_;
};

// The same on a connection of the event loop the request runs on: the
// thread serving the request also waits for the database, without blocking.
// The caller's settings are made at session level, so a connection that
// served the same caller last runs only the caller's statements.
class LaneCallerTransaction {
public:
    static Task<std::expected<LaneCallerTransaction, std::string>> open(LanePgPool& pool, CallerContext context);

    Task<std::expected<std::vector<PgResult>, PgError>> run(std::vector<PgStatement> statements);
    Task<std::expected<std::vector<PgResult>, PgError>> finish(std::vector<PgStatement> statements);
    Task<std::expected<void, PgError>> commit();

private:
    LaneCallerTransaction(LanePgPool::Lease lease, CallerContext context, SessionSettings wanted)
        : lease_(std::move(lease)), trips_(std::move(context), std::move(wanted), lease_->session()) {}
    Task<std::expected<std::vector<PgResult>, PgError>> send(std::vector<PgStatement> statements, bool committing);

    LanePgPool::Lease lease_;
    CallerRoundTrips trips_;
};

// The database's answer to a unit of work, or the failure it stopped at.
using PgOutcome = std::expected<std::vector<PgResult>, PgError>;

// One caller's work that runs and commits in one round trip. On a lane
// connection whose session already carries the caller's settings it is sent
// as it is, possibly behind other callers' such work still in flight: each
// round trip ends at its own sync point, so it is its own implicit
// transaction and a failure in one leaves the others alone, and as none of
// them sets anything on the session, each runs with the settings the
// connection carried when it was sent. Else it runs as a
// LaneCallerTransaction, the prelude first. Fails with the pool's reason
// when no connection is free in time.
Task<std::expected<PgOutcome, std::string>> run_committed_on_lane(LanePgPool& pool, CallerContext context,
                                                                  std::vector<PgStatement> statements);

}  // namespace plinthwick::backend
