/*
 * Runs SQL statements in a Postgres transaction that carries a caller's role, claims, search path
 * and other settings. CallerRoundTrips plans each round trip: next() wraps the statements in
 * whatever opening, settings and commit they need, and settle() strips the extra results and
 * records how the transaction stands. CallerTransaction sends those batches with blocking calls,
 * LaneCallerTransaction with coroutines, so both follow the same rules. When a SessionMemory is
 * attached, settings outlive the transaction and only the differences are sent; otherwise they are
 * local to the transaction. Every batch from next() must go through settle() before the next one
 * is planned.
 */
#include "caller_transaction.hpp"

#include <algorithm>

namespace plinthwick::backend {

// Builds one SELECT whose set_config calls all pass true, so the settings vanish when the
// transaction ends and the connection carries nothing over to its next user.
PgStatement caller_prelude(const CallerContext& context) {
    PgStatement statement{"SELECT set_config('role', $1, true)", {context.role}};
    auto add = [&](const std::string& name, std::string value) {
        statement.params.emplace_back(name);
        statement.params.emplace_back(std::move(value));
        // Placeholders are numbered from the parameter count after both pushes: with the role in
        // $1, the first added pair brings the size to 3 and becomes $2 and $3.
        auto at = statement.params.size();
        statement.sql += ", set_config($" + std::to_string(at - 1) + ", $" + std::to_string(at) + ", true)";
    };
    if (!context.claims.is_null()) add("request.jwt.claims", context.claims.dump());
    if (context.search_path) add("search_path", *context.search_path);
    for (const auto& [name, value] : context.settings) add(name, value);
    if (context.read_only) statement.sql += ", set_config('transaction_read_only', 'on', true)";
    return statement;
}

// Null claims become an empty string here instead of being left out, because a session-level value
// from an earlier caller would otherwise stay visible. The read-only default is likewise always
// stated, on or off.
SessionSettings caller_session_settings(const CallerContext& context) {
    SessionSettings settings;
    // One entry per name, holding the value the session ends up with.
    auto set = [&](const std::string& name, std::string value) {
        auto found = std::ranges::find(settings, name, &SessionSettings::value_type::first);
        if (found != settings.end())
            found->second = std::move(value);
        else
            settings.emplace_back(name, std::move(value));
    };
    set("role", context.role);
    set("request.jwt.claims", context.claims.is_null() ? "" : context.claims.dump());
    if (context.search_path) set("search_path", *context.search_path);
    for (const auto& [name, value] : context.settings) set(name, value);
    set("default_transaction_read_only", context.read_only ? "on" : "off");
    return settings;
}

// Example: a settled session remembering role=a and x=1, with only role=b wanted, yields role=b
// and x set to empty. An unsettled session gets every wanted setting again, since its remembered
// values can't be relied on.
SessionSettings session_changes(const SessionSettings& wanted, const SessionMemory& session) {
    auto carried = [&](const std::pair<std::string, std::string>& setting) {
        return session.settled && std::ranges::find(session.settings, setting) != session.settings.end();
    };
    SessionSettings changes;
    for (const auto& setting : wanted) {
        if (!carried(setting)) changes.push_back(setting);
    }
    // Names the last caller set and this one doesn't want are blanked, whether or not the session
    // is settled.
    for (const auto& [name, value] : session.settings) {
        bool kept = std::ranges::any_of(wanted, [&](const auto& setting) { return setting.first == name; });
        if (!kept) changes.emplace_back(name, "");
    }
    return changes;
}

// Passes false to set_config so the values last beyond the transaction. With no changes and
// read_only false the SQL stays empty, so callers must not send it then.
PgStatement session_prelude(const SessionSettings& changes, bool read_only) {
    PgStatement statement;
    auto call = [&](const std::string& text) { statement.sql += (statement.sql.empty() ? "SELECT " : ", ") + text; };
    for (const auto& [name, value] : changes) {
        statement.params.emplace_back(name);
        statement.params.emplace_back(value);
        auto at = statement.params.size();
        call("set_config($" + std::to_string(at - 1) + ", $" + std::to_string(at) + ", false)");
    }
    // The default_transaction_read_only setting affects only transactions that start later, so the
    // current one has to be switched separately.
    if (read_only) call("set_config('transaction_read_only', 'on', true)");
    return statement;
}

// The changes are computed from wanted_, which must therefore be declared before changes_ in the
// class. They also have to be worked out before settled is cleared below.
CallerRoundTrips::CallerRoundTrips(CallerContext context, SessionSettings wanted, SessionMemory& session)
    : context_(std::move(context)),
      session_(&session),
      wanted_(std::move(wanted)),
      changes_(session_changes(wanted_, session)) {
    prelude_needed_ = !changes_.empty();
    // Stays false until a commit succeeds, so a transaction that fails or is abandoned makes the
    // next caller resend all its settings.
    session.settled = false;
}

PgStatement CallerRoundTrips::begin_statement() const {
    // The session's default may be the previous caller's read-only: the
    // transaction names its own mode.
    if (session_) return {context_.read_only ? "BEGIN READ ONLY" : "BEGIN READ WRITE", {}};
    return {"BEGIN", {}};
}

PgStatement CallerRoundTrips::prelude() const {
    if (session_) return session_prelude(changes_, context_.read_only);
    return caller_prelude(context_);
}

std::expected<CallerTransaction, std::string> CallerTransaction::open(PgPool& pool, CallerContext context) {
    auto lease = pool.acquire();
    if (!lease) return std::unexpected(lease.error());
    return CallerTransaction(std::move(*lease), std::move(context));
}

// Only plans the batch; sending it is up to the caller. The first call opens the transaction, and
// later ones add just the statements and, when committing, COMMIT.
std::expected<CallerRoundTrips::Batch, PgError> CallerRoundTrips::next(const std::vector<PgStatement>& statements,
                                                                       bool committing) {
    if (finished_) return std::unexpected(PgError{"25000", "the transaction has already ended", "", ""});
    bool opening = !begun_;
    bool with_prelude = opening && prelude_needed_;
    // Work committed in its first round trip needs neither BEGIN nor COMMIT:
    // the statements of one pipeline run as one implicit transaction. Its
    // mode is the session's default as it begins, which only a prelude
    // ahead of its statements can make read-only, never read-write again.
    bool implicit = opening && committing && !(session_ && with_prelude && !context_.read_only);
    Batch batch;
    if (opening && !implicit) batch.statements.push_back(begin_statement());
    if (with_prelude) batch.statements.push_back(prelude());
    // Counts the leading results that settle() must drop: 2 for BEGIN plus a prelude, 0 for an
    // implicit transaction with no prelude.
    batch.opened_with = batch.statements.size();
    batch.statements.insert(batch.statements.end(), statements.begin(), statements.end());
    batch.explicit_commit = committing && !implicit;
    if (batch.explicit_commit) batch.statements.push_back({"COMMIT", {}});
    begun_ = true;
    return batch;
}

// Expects one result per batch statement, in order. For BEGIN, prelude, two queries and COMMIT, it
// drops the first two and the last, leaving the two the caller asked for.
std::expected<std::vector<PgResult>, PgError> CallerRoundTrips::settle(
    const Batch& batch, std::expected<std::vector<PgResult>, PgError> results, bool committing) {
    if (committing || !results) finished_ = true;  // a failure has rolled the transaction back
    if (!results) return std::unexpected(results.error());
    // The new settings are remembered only after a successful commit, because a rollback also
    // undoes session-level set_config calls.
    if (committing && session_) *session_ = {wanted_, true};
    results->erase(results->begin(), results->begin() + static_cast<std::ptrdiff_t>(batch.opened_with));
    if (batch.explicit_commit) results->pop_back();
    return std::move(*results);
}

std::expected<std::vector<PgResult>, PgError> CallerTransaction::send(const std::vector<PgStatement>& statements,
                                                                      bool committing) {
    auto batch = trips_.next(statements, committing);
    if (!batch) return std::unexpected(batch.error());
    return trips_.settle(*batch, lease_->pipeline(batch->statements), committing);
}

std::expected<std::vector<PgResult>, PgError> CallerTransaction::run(const std::vector<PgStatement>& statements) {
    return send(statements, false);
}

std::expected<PgResult, PgError> CallerTransaction::exec(const PgStatement& statement) {
    auto results = send({statement}, false);
    if (!results) return std::unexpected(results.error());
    // One statement went in and settle() removed the extras, so exactly one result is left.
    return std::move(results->front());
}

std::expected<std::vector<PgResult>, PgError> CallerTransaction::finish(const std::vector<PgStatement>& statements) {
    return send(statements, true);
}

std::expected<void, PgError> CallerTransaction::commit() {
    auto results = send({}, true);
    if (!results) return std::unexpected(results.error());
    return {};
}

Task<std::expected<LaneCallerTransaction, std::string>> LaneCallerTransaction::open(LanePgPool& pool,
                                                                                    CallerContext context) {
    // Must be computed before context is moved from; the pool also receives it when choosing a
    // lease.
    SessionSettings wanted = caller_session_settings(context);
    auto lease = co_await pool.acquire(wanted);
    if (!lease) co_return std::unexpected(lease.error());
    co_return LaneCallerTransaction(std::move(*lease), std::move(context), std::move(wanted));
}

// Takes the statements by value so they live in the coroutine frame across the suspension; the
// batch is kept there for settle() as well.
Task<std::expected<std::vector<PgResult>, PgError>> LaneCallerTransaction::send(std::vector<PgStatement> statements,
                                                                                bool committing) {
    auto batch = trips_.next(statements, committing);
    if (!batch) co_return std::unexpected(batch.error());
    auto results = co_await lease_->pipeline(batch->statements);
    co_return trips_.settle(*batch, std::move(results), committing);
}

Task<std::expected<std::vector<PgResult>, PgError>> LaneCallerTransaction::run(std::vector<PgStatement> statements) {
    co_return co_await send(std::move(statements), false);
}

Task<std::expected<std::vector<PgResult>, PgError>> LaneCallerTransaction::finish(std::vector<PgStatement> statements) {
    co_return co_await send(std::move(statements), true);
}

Task<std::expected<void, PgError>> LaneCallerTransaction::commit() {
    std::vector<PgStatement> nothing;
    auto results = co_await send(std::move(nothing), true);
    if (!results) co_return std::unexpected(results.error());
    co_return std::expected<void, PgError>{};
}

// The outer error means no connection could be leased; a failure of the statements themselves is
// reported inside the PgOutcome.
Task<std::expected<PgOutcome, std::string>> run_committed_on_lane(LanePgPool& pool, CallerContext context,
                                                                  std::vector<PgStatement> statements) {
    // This path sends no prelude, so it depends on share() returning only a connection that
    // already holds these settings. The pipeline commits as one implicit transaction.
    if (auto shared = pool.share(caller_session_settings(context))) {
        PgOutcome results = co_await (*shared)->pipeline(std::move(statements));
        co_return results;
    }
    auto transaction = co_await LaneCallerTransaction::open(pool, std::move(context));
    if (!transaction) co_return std::unexpected(transaction.error());
    PgOutcome results = co_await transaction->finish(std::move(statements));
    co_return results;
}

}  // namespace plinthwick::backend
