#include "rest_handler.hpp"

#include "caller_transaction.hpp"
#include "request_auth.hpp"
#include "rest_plan.hpp"
#include "rest_request.hpp"
#include "rest_response.hpp"
#include "rest_sql.hpp"
#include "rest_statements.hpp"

#include <functional>

namespace plinthwick::backend {
namespace {

HttpResponse token_error(const TokenRejection& rejection) {
    auto response =
        rest_error_response(rejection.expired ? pgrst::jwt_expired() : pgrst::jwt_invalid(rejection.reason));
    response.headers.emplace_back("WWW-Authenticate",
                                  std::string("Bearer error=\"invalid_token\", error_description=\"") +
                                      (rejection.expired ? "JWT expired" : "invalid token") + "\"");
    return response;
}

// As the hosted REST layer opens every request: the caller's role and
// claims, the request's method, path and headers (credentials left out),
// and the requested schema first on the search path.
CallerContext rest_caller(const Caller& caller, const HttpRequest& request, const ApiRequest& api) {
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) {
        if (name != "authorization" && name != "apikey" && name != "cookie") headers[name] = value;
    }
    std::string search_path = quote_ident(api.schema);
    for (const char* extra : {"public", "extensions"}) {
        if (api.schema != extra) search_path += ", " + quote_ident(extra);
    }
    // GET and HEAD (reads, and functions called by GET) change nothing: as
    // in PostgREST, a volatile function that writes is refused there (25006).
    return {
        caller.role,
        caller.claims,
        search_path,
        api.read_only,
        {{"request.method", request.method}, {"request.path", request.path}, {"request.headers", wire_text(headers)}}};
}

// How a request's transaction ends and what it may ask for beyond rows.
struct RunOptions {
    bool rollback = false;      // Prefer: tx=rollback
    bool plan_enabled = false;  // the execution plan media type is offered
};

// The EXPLAIN of `statement`, with the options the plan media type names.
PgStatement explain_statement(PgStatement statement, const MediaChoice& media) {
    std::string options = media.plan_json ? "FORMAT JSON" : "FORMAT TEXT";
    for (const auto& option : media.plan_options) options += ", " + option;  // from a fixed list
    statement.sql = "EXPLAIN (" + options + ") " + statement.sql;
    return statement;
}

// A plan of the answer `media` stands for (for="..."), JSON when it names none we give.
MediaChoice planned_media(const MediaChoice& media) {
    auto inner = choose_media(media.plan_for);
    if (!inner || inner->kind == MediaKind::plan) return MediaChoice{};
    return *inner;
}

// The rows the planner expects at the top of an EXPLAIN (FORMAT JSON).
long planned_rows(const PgResult& result) {
    Json plan = parse_wire_json(result.value(0, 0));
    if (!plan.is_array() || plan.empty() || !plan[0].contains("Plan")) return 0;
    return plan[0]["Plan"].value("Plan Rows", 0L);
}

// Runs a plan's statement as the caller and turns the outcome into the answer.
class PlanRun {
public:
    PlanRun(LanePgPool& pool, std::shared_ptr<const SchemaCache> cache, ReadStatements& reads, CallerContext context,
            RunOptions options)
        : pool_(pool),
          held_cache_(std::move(cache)),
          cache_(*held_cache_),
          reads_(reads),
          context_(std::move(context)),
          options_(options) {}

    Task<HttpResponse> operator()(const ReadPlan& plan) {
        if (plan.media.kind == MediaKind::plan) {
            ReadPlan inner = plan;
            inner.media = planned_media(plan.media);
            auto statement = read_statement(inner, cache_);
            co_return co_await explain(std::move(statement), plan.media);
        }
        auto statement = reads_.statement(plan, held_cache_);
        Refusal refusal = [&](const StatementOutcome& outcome) { return read_refusal(plan, outcome); };
        Responder respond = [&](const StatementOutcome& outcome) { return read_response(plan, outcome); };
        std::optional<Estimate> ahead;
        if (!plan.count || plan.count_method == "exact")
            co_return co_await execute(std::move(statement), std::move(refusal), std::move(respond), std::move(ahead));
        // the planner's estimate travels in the same round trip, ahead of the rows
        auto estimate = planned_count_statement(plan, cache_);
        if (!estimate) co_return rest_error_response(estimate.error());
        auto settle = [&](StatementOutcome& outcome, const PgResult& plan_result) {
            long planned = planned_rows(plan_result);
            if (plan.count_method == "planned" || outcome.total.value_or(0) > estimated_count_threshold)
                outcome.total = planned;
        };
        ahead = Estimate{*estimate, settle};
        co_return co_await execute(std::move(statement), std::move(refusal), std::move(respond), std::move(ahead));
    }
    Task<HttpResponse> operator()(const MutationPlan& plan) {
        if (plan.media.kind == MediaKind::plan) {
            MutationPlan inner = plan;
            inner.media = planned_media(plan.media);
            auto statement = mutation_statement(inner, cache_);
            co_return co_await explain(std::move(statement), plan.media);
        }
        auto statement = mutation_statement(plan, cache_);
        Refusal refusal = [&](const StatementOutcome& outcome) { return mutation_refusal(plan, outcome); };
        Responder respond = [&](const StatementOutcome& outcome) { return mutation_response(plan, outcome); };
        co_return co_await execute(std::move(statement), std::move(refusal), std::move(respond), std::nullopt);
    }
    Task<HttpResponse> operator()(const ScalarCallPlan& plan) {
        std::expected<PgStatement, RestError> statement = scalar_call_statement(plan, cache_);
        Refusal refusal = [&](const StatementOutcome& outcome) { return scalar_call_refusal(plan, outcome); };
        Responder respond = [&](const StatementOutcome& outcome) { return scalar_call_response(plan, outcome); };
        co_return co_await execute(std::move(statement), std::move(refusal), std::move(respond), std::nullopt);
    }

private:
    using Refusal = std::function<std::optional<RestError>(const StatementOutcome&)>;
    using Responder = std::function<HttpResponse(const StatementOutcome&)>;
    // A statement run ahead of the main one whose result settles its outcome.
    struct Estimate {
        PgStatement statement;
        std::function<void(StatementOutcome&, const PgResult&)> settle;
    };

    // Work a refusal may still undo is committed only once the outcome is
    // judged; reads, and work that nothing refuses, run and end in one round
    // trip. Under tx=rollback nothing is committed at all.
    // Arguments by value, moved in from named objects: GCC 12 destroys a
    // temporary with a destructor twice when it appears in a co_await.
    Task<HttpResponse> execute(std::expected<PgStatement, RestError> statement, Refusal refusal, Responder respond,
                               std::optional<Estimate> estimate) {
        if (!statement) co_return rest_error_response(statement.error());
        bool keep_open = options_.rollback || (refusal && !context_.read_only);
        std::vector<PgStatement> statements;
        if (estimate) statements.push_back(estimate->statement);
        statements.push_back(*statement);
        if (!keep_open) {
            auto ran = co_await run_committed_on_lane(pool_, context_, std::move(statements));
            if (!ran) co_return rest_error_response(pgrst::pool_timeout(ran.error()));
            auto outcome = judged(*ran, refusal, estimate);
            if (!outcome) co_return std::move(outcome.error());
            co_return respond(*outcome);
        }
        auto transaction = co_await LaneCallerTransaction::open(pool_, context_);
        if (!transaction) co_return rest_error_response(pgrst::pool_timeout(transaction.error()));
        auto results = co_await transaction->run(std::move(statements));
        auto outcome = judged(results, refusal, estimate);
        if (!outcome) co_return std::move(outcome.error());
        if (options_.rollback) {
            HttpResponse response = respond(*outcome);
            response.headers.emplace_back("Preference-Applied", "tx=rollback");
            co_return response;  // the transaction is dropped, and with it the work
        }
        if (auto committed = co_await transaction->commit(); !committed)
            co_return rest_error_response(from_pg(committed.error()));
        co_return respond(*outcome);
    }

    // The statement's outcome, or the answer refusing it.
    std::expected<StatementOutcome, HttpResponse> judged(const PgOutcome& results, const Refusal& refusal,
                                                         const std::optional<Estimate>& estimate) const {
        if (!results) return std::unexpected(rest_error_response(from_pg(results.error())));
        StatementOutcome outcome = statement_outcome(results->back());
        if (estimate) estimate->settle(outcome, results->front());
        if (refusal) {
            if (auto refused = refusal(outcome)) return std::unexpected(rest_error_response(*refused));
        }
        return outcome;
    }

    // The execution plan is answered and the work, if ANALYZE ran it, rolled back.
    Task<HttpResponse> explain(std::expected<PgStatement, RestError> statement, MediaChoice media) {
        if (!options_.plan_enabled)
            co_return rest_error_response(pgrst::media_type_unavailable(media_content_type(media)));
        if (!statement) co_return rest_error_response(statement.error());
        auto transaction = co_await LaneCallerTransaction::open(pool_, context_);
        if (!transaction) co_return rest_error_response(pgrst::pool_timeout(transaction.error()));
        std::vector<PgStatement> statements{explain_statement(*statement, media)};
        auto results = co_await transaction->run(std::move(statements));
        if (!results) co_return rest_error_response(from_pg(results.error()));
        co_return plan_response(results->front(), media);
    }
    static HttpResponse plan_response(const PgResult& result, const MediaChoice& media) {
        std::string body;
        for (int row = 0; row < result.rows(); ++row) body += (row ? "\n" : "") + result.value(row, 0);
        return {200, {{"Content-Type", media_content_type(media)}}, body};
    }
    RestError from_pg(const PgError& error) const { return rest_error_from_pg(error, context_.role != "anon"); }

    LanePgPool& pool_;
    std::shared_ptr<const SchemaCache> held_cache_;
    const SchemaCache& cache_;
    ReadStatements& reads_;
    CallerContext context_;
    RunOptions options_;
};

}  // namespace

Task<HttpResponse> RestHandler::handle(const HttpRequest& request, std::string subpath, LanePgPool& database) {
    auto caller = tokens_.identify(request);
    if (!caller) co_return token_error(caller.error());
    auto cache = schema_.current();
    if (!cache) co_return rest_error_response(pgrst::schema_cache_unavailable());
    auto api = read_api_request(request, subpath, *cache);
    if (!api) co_return rest_error_response(api.error());
    if (!config_.rest_aggregates_enabled && uses_aggregates(api->parts.select))
        co_return rest_error_response(pgrst::aggregates_refused());
    CallerContext context = rest_caller(**caller, request, *api);
    RunOptions options{api->preferences.rollback, config_.rest_plan_enabled};
    auto plan = plan_request(std::move(*api), *cache);
    if (!plan) co_return rest_error_response(plan.error());
    PlanRun run(database, cache, reads_, std::move(context), options);
    co_return co_await std::visit([&run](const auto& chosen) { return run(chosen); }, *plan);
}

}  // namespace plinthwick::backend
