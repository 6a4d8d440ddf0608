#include "caller_transaction.hpp"

namespace plinthwick::backend {

PgStatement caller_prelude(const CallerContext& context) {
    PgStatement statement{"SELECT set_config('role', $1, true)", {context.role}};
    auto add = [&](const std::string& name, std::string value) {
        statement.params.emplace_back(name);
        statement.params.emplace_back(std::move(value));
        auto at = statement.params.size();
        statement.sql += ", set_config($" + std::to_string(at - 1) + ", $" + std::to_string(at) + ", true)";
    };
    if (!context.claims.is_null()) add("request.jwt.claims", context.claims.dump());
    if (context.search_path) add("search_path", *context.search_path);
    for (const auto& [name, value] : context.settings) add(name, value);
    if (context.read_only) statement.sql += ", set_config('transaction_read_only', 'on', true)";
    return statement;
}

std::expected<CallerTransaction, std::string> CallerTransaction::open(PgPool& pool, CallerContext context) {
    auto lease = pool.acquire();
    if (!lease) return std::unexpected(lease.error());
    return CallerTransaction(std::move(*lease), std::move(context));
}

std::expected<CallerRoundTrips::Batch, PgError> CallerRoundTrips::next(const std::vector<PgStatement>& statements,
                                                                       bool committing) {
    if (finished_) return std::unexpected(PgError{"25000", "the transaction has already ended", "", ""});
    bool opening = !begun_;
    // Work committed in its first round trip needs neither BEGIN nor COMMIT:
    // the statements of one pipeline run as one implicit transaction.
    bool implicit = opening && committing;
    Batch batch;
    if (opening && !implicit) batch.statements.push_back({"BEGIN", {}});
    if (opening) batch.statements.push_back(caller_prelude(context_));
    batch.opened_with = batch.statements.size();
    batch.statements.insert(batch.statements.end(), statements.begin(), statements.end());
    batch.explicit_commit = committing && !implicit;
    if (batch.explicit_commit) batch.statements.push_back({"COMMIT", {}});
    begun_ = true;
    return batch;
}

std::expected<std::vector<PgResult>, PgError> CallerRoundTrips::settle(
    const Batch& batch, std::expected<std::vector<PgResult>, PgError> results, bool committing) {
    if (committing || !results) finished_ = true;  // a failure has rolled the transaction back
    if (!results) return std::unexpected(results.error());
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
    auto lease = co_await pool.acquire();
    if (!lease) co_return std::unexpected(lease.error());
    co_return LaneCallerTransaction(std::move(*lease), std::move(context));
}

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

}  // namespace plinthwick::backend
