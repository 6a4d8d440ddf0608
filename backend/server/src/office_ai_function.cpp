#include "office_ai_function.hpp"

#include "caller_transaction.hpp"
#include "uuid_text.hpp"

#include <array>
#include <chrono>
#include <map>

namespace plinthwick::backend {
namespace {

constexpr std::size_t query_limit = 1000;    // characters of the query read
constexpr std::size_t candidate_limit = 40;  // sources the ranking sees
constexpr std::size_t default_source_limit = 10;
constexpr std::size_t most_sources = 20;

HttpResponse failure(int status, const std::string& code, const std::string& message) {
    return HttpResponse::json(status, {{"error", message}, {"code", code}});
}

// The job actions of the assistant persona, each a procedure of the database
// run as the caller: the body is handed over whole and checked there.
constexpr std::array job_actions = {"tick", "claim", "heartbeat", "context", "complete", "fail", "enqueue"};

// The HTTP status of a procedure's refusal: access is 403, a check of the
// request 400, anything else the server's own fault.
int refusal_status(const std::string& sqlstate) {
    if (sqlstate == "42501") return 403;
    if (sqlstate.starts_with("AG") || sqlstate.starts_with("PJ") || sqlstate.starts_with("TK") || sqlstate == "P0001" ||
        sqlstate.starts_with("22"))
        return 400;
    return 500;
}

// A LIKE pattern matching the term anywhere, its wildcards taken literally.
std::string contains_pattern(const std::string& term) {
    std::string pattern = "%";
    for (char c : term) {
        if (c == '%' || c == '_' || c == '\\') pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern + "%";
}

std::string json_text_array(const std::vector<std::string>& items) {
    Json array = Json::array();
    for (const auto& item : items) array.push_back(item);
    return wire_text(array);
}

// UTF-8 text cut to at most `most` bytes without splitting a character.
std::string cut_utf8(const std::string& text, std::size_t most) {
    if (text.size() <= most) return text;
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Tasks the caller can read, in the account (and project, when given), whose
// name or description holds one of the terms; newest first.
constexpr const char* task_sources_sql =
    "SELECT t.id, t.project_id, t.name, left(coalesce(t.description, ''), 400), "
    "md5(t.name || E'\\n' || coalesce(t.description, '')) "
    "FROM public.tasks t "
    "WHERE t.account_id = $1::uuid AND ($2::uuid IS NULL OR t.project_id = $2::uuid) AND t.archived_at IS NULL "
    "AND (t.name ILIKE ANY (SELECT jsonb_array_elements_text($3::jsonb)) "
    "OR t.description ILIKE ANY (SELECT jsonb_array_elements_text($3::jsonb))) "
    "ORDER BY t.updated_at DESC, t.id LIMIT $4";

}  // namespace

OfficeAiFunction::OfficeAiFunction(const Config& config, PgPool& pool)
    : pool_(pool), ranker_(make_source_ranker(config)) {}

HttpResponse OfficeAiFunction::handle(const Caller& caller, const Json& body) const {
    if (caller.role != "authenticated") return failure(401, "office_ai_sign_in", "Sign in to use office-ai");
    const Json& action = body.value("action", Json());
    if (!action.is_string()) return failure(400, "office_ai_bad_request", "action is required");
    std::string name = action.get<std::string>();
    // Jobs are run by the agent on the user's own computer: they need no model here.
    if (std::ranges::find(job_actions, name) != job_actions.end()) return run_job_action(caller, name, body);
    if (!ranker_)
        return failure(503, "office_ai_not_configured",
                       "office-ai is not configured on this backend: the operator sets office_ai_provider (with "
                       "office_ai_endpoint, office_ai_model and office_ai_api_key) in the server settings");
    if (name == "tool") {
        const Json& tool = body.value("name", Json());
        if (tool == "search_sources") return search_sources(caller, body);
        std::string shown = tool.is_string() ? tool.get<std::string>() : wire_text(tool);
        return failure(400, "office_ai_unknown_tool", "Unknown office-ai tool: " + cut_utf8(shown, 80));
    }
    return failure(400, "office_ai_unknown_action", "Unknown office-ai action: " + cut_utf8(name, 80));
}

// One job action: public.office_ai_<action>(body) as the caller, whose jsonb
// result is the answer. Refusals keep the procedure's text and code.
HttpResponse OfficeAiFunction::run_job_action(const Caller& caller, const std::string& action, const Json& body) const {
    auto started = std::chrono::steady_clock::now();
    auto transaction = CallerTransaction::open(pool_, {caller.role, caller.claims, std::nullopt, false});
    if (!transaction) return failure(503, "office_ai_job_failed", transaction.error());
    auto rows = transaction->finish({{"SELECT public.office_ai_" + action + "($1::jsonb)", {wire_text(body)}}});
    if (!rows) {
        const auto& error = rows.error();
        std::string code = error.sqlstate.empty() ? "office_ai_job_failed" : error.sqlstate;
        return failure(refusal_status(error.sqlstate), code, error.message);
    }
    Json answer = rows->front().rows() > 0 && !rows->front().is_null(0, 0)
                      ? Json::parse(rows->front().value(0, 0), nullptr, false)
                      : Json::object();
    if (!answer.is_object()) answer = Json::object();
    answer["_timing"] = {{"serverTotalMs", elapsed_ms(started)}};
    return HttpResponse::json(200, answer);
}

// The project knowledge closest to a query: candidates read as the caller,
// then ordered by the language model. Answers {sources: [{id, kind, title,
// excerpt, href, content_hash, project_id}]}.
HttpResponse OfficeAiFunction::search_sources(const Caller& caller, const Json& body) const {
    const Json& query = body.value("query", Json());
    const Json& account = body.value("accountId", Json());
    const Json& project = body.value("projectId", Json());
    const Json& limit = body.value("limit", Json());
    if (!query.is_string()) return failure(400, "office_ai_bad_request", "query is required");
    if (!account.is_string() || !is_uuid_text(account.get<std::string>()))
        return failure(400, "office_ai_bad_request", "accountId must be the account's id");
    if (!project.is_null() && !(project.is_string() && is_uuid_text(project.get<std::string>())))
        return failure(400, "office_ai_bad_request", "projectId must be a project id or null");
    if (!limit.is_null() && !(limit.is_number_integer() && limit.get<int>() > 0))
        return failure(400, "office_ai_bad_request", "limit must be a positive whole number");
    std::size_t wanted = limit.is_null() ? default_source_limit : std::min<std::size_t>(limit.get<int>(), most_sources);
    std::string text = cut_utf8(query.get<std::string>(), query_limit);

    auto started = std::chrono::steady_clock::now();
    std::vector<std::string> patterns;
    for (const auto& term : query_terms(text, 12)) patterns.push_back(contains_pattern(term));
    std::vector<SourceCandidate> candidates;
    std::map<std::string, Json> records;
    if (!patterns.empty()) {
        auto transaction = CallerTransaction::open(pool_, {caller.role, caller.claims, std::nullopt, true});
        if (!transaction) return failure(503, "office_ai_search_failed", transaction.error());
        auto rows = transaction->exec(
            {task_sources_sql,
             {account.get<std::string>(), project.is_null() ? std::nullopt : PgParam(project.get<std::string>()),
              json_text_array(patterns), std::to_string(candidate_limit)}});
        if (!rows) return failure(500, "office_ai_search_failed", rows.error().message);
        for (int row = 0; row < rows->rows(); ++row) {
            std::string id = "task:" + rows->value(row, 0);
            candidates.push_back({id, rows->value(row, 2), rows->value(row, 3)});
            records[id] = {{"id", id},
                           {"kind", "task"},
                           {"title", rows->value(row, 2)},
                           {"excerpt", rows->value(row, 3)},
                           {"href", "/projects/" + rows->value(row, 1) + "?task=" + rows->value(row, 0)},
                           {"content_hash", rows->value(row, 4)},
                           {"project_id", rows->value(row, 1)}};
        }
    }
    long search_ms = elapsed_ms(started);

    started = std::chrono::steady_clock::now();
    auto ranked = ranker_->rank(text, candidates, wanted);
    if (!ranked) return failure(502, ranked.error().code, ranked.error().message);
    Json sources = Json::array();
    for (const auto& id : *ranked) sources.push_back(records.at(id));
    return HttpResponse::json(
        200, {{"sources", sources}, {"_timing", {{"searchMs", search_ms}, {"rankMs", elapsed_ms(started)}}}});
}

}  // namespace plinthwick::backend
