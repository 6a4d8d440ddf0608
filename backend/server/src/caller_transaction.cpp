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

std::expected<std::vector<PgResult>, PgError> CallerTransaction::send(const std::vector<PgStatement>& statements,
                                                                      bool committing) {
    if (finished_) return std::unexpected(PgError{"25000", "the transaction has already ended", "", ""});
    bool opening = !begun_;
    // Work committed in its first round trip needs neither BEGIN nor COMMIT:
    // the statements of one pipeline run as one implicit transaction.
    bool implicit = opening && committing;
    std::vector<PgStatement> batch;
    if (opening && !implicit) batch.push_back({"BEGIN", {}});
    if (opening) batch.push_back(caller_prelude(context_));
    std::size_t opened_with = batch.size();
    batch.insert(batch.end(), statements.begin(), statements.end());
    bool explicit_commit = committing && !implicit;
    if (explicit_commit) batch.push_back({"COMMIT", {}});
    begun_ = true;
    auto results = lease_->pipeline(batch);
    if (committing || !results) finished_ = true;  // a failure has rolled the transaction back
    if (!results) return std::unexpected(results.error());
    results->erase(results->begin(), results->begin() + static_cast<std::ptrdiff_t>(opened_with));
    if (explicit_commit) results->pop_back();
    return std::move(*results);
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

}  // namespace plinthwick::backend
