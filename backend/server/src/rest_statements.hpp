#pragma once

#include "pg.hpp"
#include "rest_plan.hpp"
#include "rest_sql.hpp"
#include "schema_cache.hpp"

#include <expected>

namespace plinthwick::backend {

// The third stage: the one statement a plan runs. Each answers a single row
// whose first column is the JSON text of the answer (null when there is none)
// and whose second is the number of rows it covers; a counted read adds the
// total of matching rows as a third.

std::expected<PgStatement, RestError> read_statement(const ReadPlan& plan, const SchemaCache& cache);
// The same with where each parameter came from, so the statement can serve
// every request of its shape.
struct TracedStatement {
    PgStatement statement;
    std::vector<ParamOrigin> origins;  // one per parameter
};
std::expected<TracedStatement, RestError> traced_read_statement(const ReadPlan& plan, const SchemaCache& cache);
// The planner's estimate of a read's matching rows: EXPLAIN (FORMAT JSON).
std::expected<PgStatement, RestError> planned_count_statement(const ReadPlan& plan, const SchemaCache& cache);
std::expected<PgStatement, RestError> mutation_statement(const MutationPlan& plan, const SchemaCache& cache);
PgStatement scalar_call_statement(const ScalarCallPlan& plan, const SchemaCache& cache);

}  // namespace plinthwick::backend
