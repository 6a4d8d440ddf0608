/*
 * Turns a parsed API request into the plan that the handler runs: a read, a mutation or a scalar
 * function call. Names are resolved against the schema cache, so unknown tables, columns and
 * functions are refused before any SQL is built. Plans point into that cache instead of copying
 * from it, so the cache has to outlive them. Function calls that return rows become read plans and
 * then take the same filters, media and range as a table read.
 */
#include "rest_plan.hpp"

#include <algorithm>
#include <set>

namespace plinthwick::backend {
namespace {

// The columns a write sets: ?columns= when given, else every key of the rows.
std::expected<std::vector<std::string>, RestError> body_columns(const Table& table, const Json& rows,
                                                                const QueryParts& parts) {
    std::vector<std::string> columns = parts.columns;
    if (columns.empty()) {
        // Takes the union of the keys in order of first appearance: [{"a":1},{"b":2}] gives a, b.
        // When ?columns= is given the rows are not looked at here.
        for (const auto& row : rows) {
            if (!row.is_object()) return std::unexpected(pgrst::keys_do_not_match());
            for (const auto& [key, value] : row.items()) {
                if (std::find(columns.begin(), columns.end(), key) == columns.end()) columns.push_back(key);
            }
        }
    }
    // Both sources go through this check, so each name in the result is a real column of the
    // table.
    for (const auto& column : columns) {
        if (!table.column(column)) {
            return std::unexpected(pgrst::column_not_in_cache(table.name, column));
        }
    }
    return columns;
}

// An upsert's conflict target: ?on_conflict= or the primary key.
std::expected<std::vector<std::string>, RestError> conflict_target(const Table& table, const QueryParts& parts) {
    std::vector<std::string> conflict = parts.on_conflict.empty() ? table.primary_key : parts.on_conflict;
    // Neither ?on_conflict= nor a primary key leaves nothing to detect a conflict on.
    if (conflict.empty()) {
        return std::unexpected(pgrst::upsert_without_key(table.name));
    }
    for (const auto& column : conflict) {
        if (!table.column(column)) return std::unexpected(pgrst::undefined_column(column));
    }
    return conflict;
}

std::expected<RestPlan, RestError> plan_mutation(ApiRequest& request, const Table& table) {
    // The payload and parts are moved out of the request, so everything below reads them from the
    // plan.
    MutationPlan plan{request.action,      &table,       {}, {}, std::move(request.payload), std::move(request.parts),
                      request.preferences, request.media};
    // A delete writes no columns, so its payload is never examined.
    if (plan.action == RestAction::remove) return plan;
    // An insert's payload is used as it stands; the single payload of any other write is wrapped
    // in an array so that body_columns can loop over both.
    const Json rows = plan.action == RestAction::insert ? plan.payload : Json::array({plan.payload});
    auto columns = body_columns(table, rows, plan.parts);
    if (!columns) return std::unexpected(columns.error());
    plan.columns = std::move(*columns);
    bool upsert = plan.action == RestAction::insert && !plan.preferences.resolution.empty();
    // With no rows or no columns no conflict target is looked up, so an empty upsert is not
    // refused on a table that lacks a primary key.
    if (upsert && !rows.empty() && !plan.columns.empty()) {
        auto conflict = conflict_target(table, plan.parts);
        if (!conflict) return std::unexpected(conflict.error());
        plan.conflict = std::move(*conflict);
    }
    return plan;
}

// The overload whose arguments are exactly covered by the given names: each
// name an argument, each argument without a default named.
std::expected<const Function*, RestError> pick_function(const SchemaCache& cache, const std::string& schema,
                                                        const std::string& name, const std::set<std::string>& keys) {
    std::vector<const Function*> fitting;
    for (const Function* function : cache.functions(schema, name)) {
        // For f(a, b default 1), the names {a} and {a, b} fit; {b} fails because a is required,
        // and {a, c} fails because c is unknown.
        bool fits = std::all_of(keys.begin(), keys.end(), [&](const std::string& key) {
            return std::any_of(function->args.begin(), function->args.end(),
                               [&](const FunctionArg& arg) { return arg.name == key; });
        });
        fits = fits && std::all_of(function->args.begin(), function->args.end(),
                                   [&](const FunctionArg& arg) { return arg.has_default || keys.contains(arg.name); });
        if (fits) fitting.push_back(function);
    }
    if (fitting.empty()) {
        return std::unexpected(
            pgrst::function_not_found(schema, name, std::vector<std::string>(keys.begin(), keys.end())));
    }
    // Defaults can make several overloads fit: f(a) and f(a, b default 1) both accept {a}, and
    // none is preferred.
    if (fitting.size() > 1) return std::unexpected(pgrst::ambiguous_function(name));
    return fitting.front();
}

// The name must belong to the function, since the search result is dereferenced unchecked.
// pick_function has already matched every key by the time plan_call gets here. It returns a
// reference because the plan stores the argument's address.
const FunctionArg& argument_named(const Function& function, const std::string& name) {
    return *std::find_if(function.args.begin(), function.args.end(),
                         [&](const FunctionArg& arg) { return arg.name == name; });
}

// Resolves the overload from the argument names alone, then splits on the return type: a function
// that returns no rows gives a ScalarCallPlan, any other a ReadPlan whose source is the call.
std::expected<RestPlan, RestError> plan_call(ApiRequest& request, const SchemaCache& cache) {
    std::set<std::string> keys;
    for (const auto& [key, value] : request.arguments) keys.insert(key);
    auto picked = pick_function(cache, request.schema, request.target, keys);
    if (!picked) return std::unexpected(picked.error());
    const Function& function = **picked;
    CallPlan call{&function, {}};
    for (auto& [key, value] : request.arguments) call.arguments.push_back({&argument_named(function, key), value});
    if (!function.returns_rows) {
        // a scalar has no columns to write as CSV or features
        if (request.media.kind == MediaKind::csv || request.media.kind == MediaKind::geojson)
            return std::unexpected(pgrst::media_type_unavailable(media_content_type(request.media)));
        const auto& preferences = request.preferences;
        return ScalarCallPlan{std::move(call), preferences.count,
                              preferences.strict ? preferences.max_affected : std::nullopt};
    }

    ReadPlan plan;
    std::string type = function.return_type;
    auto dot = type.find('.');
    const Table* row_type = dot == std::string::npos ? cache.table(function.schema, type)
                                                     : cache.table(type.substr(0, dot), type.substr(dot + 1));
    if (!row_type) {
        // No known table describes the rows, so one is built from the result columns, with no
        // keys. The plan shares ownership of it, and as it lives on the heap, the raw pointer in
        // plan.table stays valid when the plan is moved or copied.
        plan.result_shape =
            std::make_shared<Table>(Table{function.schema, function.name, function.result_columns, {}, {}});
        row_type = plan.result_shape.get();
    }
    plan.table = row_type;
    plan.call = std::move(call);
    // A function that returns a single composite value is read like a table but yields one row.
    plan.one_row_result = !function.returns_set;
    return plan;
}

}  // namespace

std::expected<RestPlan, RestError> plan_request(ApiRequest request, const SchemaCache& cache) {
    std::expected<RestPlan, RestError> planned;
    if (request.action == RestAction::call) {
        planned = plan_call(request, cache);
    } else {
        const Table* table = cache.table(request.schema, request.target);
        if (!table)
            return std::unexpected(pgrst::table_not_found(request.schema, request.target,
                                                          cache.nearest_table(request.schema, request.target)));
        // Writes return here, so the range and count handling below applies to reads only. The
        // request has been moved from by then.
        if (request.action != RestAction::read) return plan_mutation(request, *table);
        planned = ReadPlan{table};
    }
    if (!planned) return planned;
    // A scalar call passes through unchanged; plan_call has already taken the preferences it
    // needs.
    if (auto* read = std::get_if<ReadPlan>(&*planned)) {
        read->parts = std::move(request.parts);
        read->media = request.media;
        read->count = request.preferences.count;
        read->count_method = request.preferences.count_method;
        // The limit on affected rows is carried only for function calls, and only under strict
        // handling.
        if (read->call && request.preferences.strict) read->max_affected = request.preferences.max_affected;
        // Indexing creates the entry when the query gave no top-level modifiers, so the range has
        // somewhere to go.
        auto& root = read->parts.modifiers[""];
        if (request.range) {
            // The query string wins over the range, separately for limit and offset: limit=5 with
            // a range limit of 10 stays 5, while the range's offset still applies if the query
            // named none.
            if (request.range->limit && !root.limit) root.limit = request.range->limit;
            if (!root.offset) root.offset = request.range->offset;
        }
    }
    return planned;
}

}  // namespace plinthwick::backend
