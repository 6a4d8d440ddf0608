#pragma once

#include "http_types.hpp"
#include "pg.hpp"
#include "error_catalogue.hpp"
#include "rest_plan.hpp"

#include <optional>
#include <string>

namespace plinthwick::backend {

// The last stage: the HTTP answer to a plan's statement (status, body,
// Content-Type and Content-Range), and the refusals a result can still bring
// before its work is committed.

struct StatementOutcome {
    std::optional<std::string> body;  // JSON text; none is JSON null
    long rows = 0;
    std::optional<long> total;     // of a counted read
    std::optional<long> inserted;  // of an upsert: the rows that were new
};

// The outcome of a statement of rest_statements.hpp.
StatementOutcome statement_outcome(const PgResult& result);

std::optional<RestError> read_refusal(const ReadPlan& plan, const StatementOutcome& outcome);
std::optional<RestError> scalar_call_refusal(const ScalarCallPlan& plan, const StatementOutcome& outcome);
std::optional<RestError> mutation_refusal(const MutationPlan& plan, const StatementOutcome& outcome);

HttpResponse read_response(const ReadPlan& plan, const StatementOutcome& outcome);
HttpResponse mutation_response(const MutationPlan& plan, const StatementOutcome& outcome);
HttpResponse scalar_call_response(const ScalarCallPlan& plan, const StatementOutcome& outcome);

// "0-9/42", "*/0": the items answered and the total, when known.
std::string content_range(long offset, long rows, std::optional<long> total);

}  // namespace plinthwick::backend
