/*
 * Reads the single result row of a statement into a StatementOutcome, tests it against the limits
 * of its plan and builds the HTTP answer. The flow is statement_outcome, then the refusal function
 * of the plan's kind, then the matching response function. The response functions do not repeat
 * the refusal checks, so a caller has to ask for the refusal first.
 */
#include "rest_response.hpp"

namespace plinthwick::backend {
namespace {

constexpr const char* json_type = "application/json; charset=utf-8";
constexpr const char* object_type = "application/vnd.pgrst.object+json; charset=utf-8";

std::string body_text(const StatementOutcome& outcome) {
    return outcome.body.value_or("null");
}

}  // namespace

// Expects the JSON body in column 0 and the row count in column 1 of the first row; later columns
// are found by name, in any order. std::stol throws if a count is not a number.
StatementOutcome statement_outcome(const PgResult& result) {
    StatementOutcome outcome;
    if (!result.is_null(0, 0)) outcome.body = result.value(0, 0);
    outcome.rows = std::stol(result.value(0, 1));
    for (int column = 2; column < result.columns(); ++column) {
        std::string name = result.column_name(column);
        if (name == "total") outcome.total = std::stol(result.value(0, column));
        if (name == "inserted") outcome.inserted = std::stol(result.value(0, column));
    }
    return outcome;
}

// Offset 10 with 10 rows of 42 gives "10-19/42". With no rows there is no last item to name, so
// the range part is "*".
std::string content_range(long offset, long rows, std::optional<long> total) {
    std::string range = rows > 0 ? std::to_string(offset) + "-" + std::to_string(offset + rows - 1) : "*";
    return range + "/" + (total ? std::to_string(*total) : "*");
}

std::optional<RestError> read_refusal(const ReadPlan& plan, const StatementOutcome& outcome) {
    // Zero rows are refused as well as several, unless the plan itself yields one row.
    if (plan.wants_object() && !plan.one_row_result && outcome.rows != 1) return pgrst::not_one_object(outcome.rows);
    if (plan.max_affected && outcome.rows > *plan.max_affected) return pgrst::max_affected_exceeded(outcome.rows);
    return std::nullopt;
}

std::optional<RestError> scalar_call_refusal(const ScalarCallPlan& plan, const StatementOutcome& outcome) {
    if (plan.max_affected && outcome.rows > *plan.max_affected) return pgrst::max_affected_exceeded(outcome.rows);
    return std::nullopt;
}

std::optional<RestError> mutation_refusal(const MutationPlan& plan, const StatementOutcome& outcome) {
    if (plan.wants_object() && outcome.rows != 1) return pgrst::not_one_object(outcome.rows);
    const auto& preferences = plan.preferences;
    // The preferences come here as the client sent them, so max-affected has to be ignored unless
    // handling=strict came with it.
    if (preferences.strict && preferences.max_affected && outcome.rows > *preferences.max_affected) {
        return pgrst::max_affected_exceeded(outcome.rows);
    }
    return std::nullopt;
}

HttpResponse read_response(const ReadPlan& plan, const StatementOutcome& outcome) {
    auto root = plan.parts.modifiers.find("");
    long offset = root == plan.parts.modifiers.end() ? 0 : root->second.offset.value_or(0);
    const auto& total = outcome.total;
    if (total && outcome.rows == 0 && offset > 0 && offset >= *total) {
        return rest_error_response(pgrst::range_not_satisfiable(offset, *total));
    }
    // 10 rows of a total of 42 give 206; without a known total a partial page cannot be told and
    // gives 200.
    int status = total && outcome.rows < *total ? 206 : 200;
    bool object = plan.media.kind == MediaKind::json && plan.one_row_result;
    return {status,
            {{"Content-Type", object ? object_type : media_content_type(plan.media)},
             {"Content-Range", content_range(offset, outcome.rows, total)}},
            body_text(outcome)};
}

HttpResponse mutation_response(const MutationPlan& plan, const StatementOutcome& outcome) {
    bool has_body = plan.preferences.representation;
    // an upsert that only updated rows created nothing
    bool only_updated = outcome.inserted && *outcome.inserted == 0 && outcome.rows > 0;
    // An upsert with 3 rows and none inserted answers 200 or 204; one new row among them is enough
    // for 201. An insert that touched no rows also stays 201.
    bool created = plan.action == RestAction::insert && !only_updated;
    HttpResponse response{created ? 201 : (has_body ? 200 : 204), {}, ""};
    if (has_body) {
        response.headers.emplace_back("Content-Type", media_content_type(plan.media));
        response.body = body_text(outcome);
    }
    response.headers.emplace_back("Content-Range",
                                  "*/" + (plan.preferences.count ? std::to_string(outcome.rows) : std::string("*")));
    return response;
}

HttpResponse scalar_call_response(const ScalarCallPlan& plan, const StatementOutcome& outcome) {
    if (plan.call.function->returns_void) return {204, {}, ""};
    // The rows are their own total here: one counted row gives "0-0/1".
    std::optional<long> total = plan.count ? std::optional<long>(outcome.rows) : std::nullopt;
    return {200,
            {{"Content-Type", json_type}, {"Content-Range", content_range(0, outcome.rows, total)}},
            body_text(outcome)};
}

}  // namespace plinthwick::backend
