#pragma once

#include "rest_request.hpp"
#include "schema_cache.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plinthwick::backend {

// The second stage: the request resolved against the schema cache. Every
// table, column and function it names is known to exist here; what remains
// is to write the SQL.

struct CallArgument {
    const FunctionArg* arg;
    Json value;
};

struct CallPlan {
    const Function* function;
    std::vector<CallArgument> arguments;
};

// Rows read from a table, or from a function that returns rows.
struct ReadPlan {
    const Table* table = nullptr;  // the columns the rows have
    // Holds `table` when it is the shape of a function's result rather than
    // a table of the cache.
    std::shared_ptr<const Table> result_shape;
    std::optional<CallPlan> call;  // rows come from this call instead of `table`
    QueryParts parts;              // the Range header folded into the root's offset and limit
    MediaChoice media;
    bool one_row_result = false;  // a function returning one composite: an object or null
    bool count = false;
    std::string count_method;          // exact, or planned/estimated (from the planner's estimate)
    std::optional<long> max_affected;  // of a call under handling=strict
    bool wants_object() const { return media.kind == MediaKind::object; }
};

// Above this many rows an estimated count is the planner's estimate; up to it, exact.
constexpr long estimated_count_threshold = 1000;

struct MutationPlan {
    RestAction action = RestAction::insert;  // insert, update or remove
    const Table* table = nullptr;
    std::vector<std::string> columns;   // the columns the body sets
    std::vector<std::string> conflict;  // an upsert's conflict target, empty otherwise
    Json payload;                       // as the request's
    QueryParts parts;
    Preferences preferences;
    MediaChoice media;
    bool wants_object() const { return media.kind == MediaKind::object; }
};

// A function returning a scalar, a set of scalars or nothing.
struct ScalarCallPlan {
    CallPlan call;
    bool count = false;
    std::optional<long> max_affected;  // under handling=strict
};

using RestPlan = std::variant<ReadPlan, MutationPlan, ScalarCallPlan>;

std::expected<RestPlan, RestError> plan_request(ApiRequest request, const SchemaCache& cache);

}  // namespace plinthwick::backend
