/*
 * Assembles the full PostgreSQL text and parameter list for reads, row counts, writes and scalar
 * function calls. Each entry point makes one SqlBuilder and passes it through the helpers, so the
 * text pieces and the placeholders in them belong to the same parameter list; that list is copied
 * out only once the last piece is built. Reads and writes fold their rows into a single result row
 * holding the body and a row count. Writes run inside a CTE, and the answer is selected from that
 * CTE. An error from the builder is handed on unchanged.
 */
#include "rest_statements.hpp"

#include "rest_sql.hpp"

namespace plinthwick::backend {
namespace {

// Strings are bound raw, without JSON quotes: "abc" gives abc, while 5 gives 5 through dump(). An
// array becomes a PostgreSQL array literal only for an array parameter; otherwise it stays JSON
// text, as a json argument needs.
std::string json_value_text(const Json& value, bool array_type) {
    if (value.is_string()) return value.get<std::string>();
    if (array_type && value.is_array()) {
        std::vector<std::string> items;
        for (const auto& item : value) items.push_back(item.is_string() ? item.get<std::string>() : item.dump());
        return array_literal(items);
    }
    return value.dump();
}

// An empty list gives an empty string, which call_sql turns into "fn()". The comma depends on the
// output so far, not the position, so items must be non-empty.
std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// "schema"."fn"("arg" => $1::type, ...): every value bound, every name checked.
std::string call_sql(SqlBuilder& builder, const CallPlan& call) {
    std::vector<std::string> arguments;
    for (const auto& [arg, value] : call.arguments) {
        // Null is tested first because dump() would turn it into the text "null" instead of an SQL
        // NULL.
        std::string placeholder =
            value.is_null() ? builder.null_param() : builder.param(json_value_text(value, arg->is_array));
        // Named notation frees the arguments from declaration order and lets omitted ones take the
        // function's defaults.
        arguments.push_back(quote_ident(arg->name) + " => " + placeholder + "::" + arg->type);
    }
    return qualified_name(call.function->schema, call.function->name) + "(" + join(arguments) + ")";
}

// The answer's text over the rows `_r`, in the media type asked for.
std::string rows_body(const MediaChoice& media, bool object) {
    // json_strip_nulls takes JSON, so the row is converted first; json_agg accepts the plain row
    // `_r`.
    std::string row = media.strip_nulls ? "json_strip_nulls(row_to_json(_r))" : "_r";
    switch (media.kind) {
        case MediaKind::csv:
            // a header of the first row's keys, then each row's record text
            // without its parentheses, as the REST layer writes CSV
            return "coalesce((SELECT string_agg(_k, ',') FROM json_object_keys(json_agg(_r) -> 0) AS _k), '') || "
                   "chr(10) || coalesce(string_agg(substring(_r::text, 2, length(_r::text) - 2), chr(10)), '')";
        case MediaKind::geojson:
            return "json_build_object('type', 'FeatureCollection', 'features', "
                   "coalesce(json_agg(ST_AsGeoJSON(_r)::json), '[]'::json))::text";
        case MediaKind::object:
        case MediaKind::json:
        case MediaKind::plan:
            break;
    }
    // With no rows json_agg is NULL, so the object form yields a NULL body while the list form
    // yields []. The object form shows only the first row if there are several.
    return object ? "(json_agg(" + row + ") -> 0)::text" : "coalesce(json_agg(" + row + "), '[]'::json)::text";
}

// The rows a write answers are the rows it touched: the URL's filters chose
// them and are not applied again (an update may have changed the very column
// filtered on).
QueryParts representation_parts(const QueryParts& parts) {
    // The key "" is the root level. Only its filters go; its other settings and the filters of
    // embedded levels stay.
    QueryParts shown = parts;
    if (auto root = shown.modifiers.find(""); root != shown.modifiers.end()) root->second.filters.clear();
    return shown;
}

bool is_upsert(const MutationPlan& plan) {
    return plan.action == RestAction::insert && !plan.conflict.empty();
}

std::string insert_cte(SqlBuilder& builder, const MutationPlan& plan) {
    const Json& rows = plan.payload;
    std::string target = qualified_name(plan.table->schema, plan.table->name);
    // An empty payload becomes a SELECT of no rows, which still exposes the table's columns to the
    // query around it.
    if (rows.empty()) return "SELECT * FROM " + target + " WHERE FALSE";
    if (plan.columns.empty()) return "INSERT INTO " + target + " AS t0 DEFAULT VALUES RETURNING t0.*";
    std::vector<std::string> quoted;
    for (const auto& column : plan.columns) quoted.push_back(quote_ident(column));
    std::string column_list = join(quoted);

    std::string cte;
    if (plan.preferences.missing_default) {
        // Keys a row leaves out take the column's DEFAULT rather than NULL.
        std::vector<std::string> values;
        for (const auto& row : rows) {
            // The NULL cast to the table's row type tells PostgreSQL how to convert each key. The
            // row is bound once, and its placeholder is repeated for each column taken from it.
            std::string record = "json_populate_record(NULL::" + target + ", " + builder.param(row.dump()) + "::json)";
            std::vector<std::string> tuple;
            for (std::size_t i = 0; i < plan.columns.size(); ++i) {
                // For columns a and b, the row {"a":1} gives ((record)."a", DEFAULT). A key
                // present with a null value counts as contained and stays NULL.
                tuple.push_back(row.contains(plan.columns[i]) ? "(" + record + ")." + quoted[i]
                                                              : std::string("DEFAULT"));
            }
            values.push_back("(" + join(tuple) + ")");
        }
        cte = "INSERT INTO " + target + " AS t0 (" + column_list + ") VALUES " + join(values);
    } else {
        // The whole payload is one parameter here, and a key missing from a row is read as NULL.
        cte = "INSERT INTO " + target + " AS t0 (" + column_list + ") SELECT " + column_list +
              " FROM json_populate_recordset(NULL::" + target + ", " + builder.param(rows.dump()) + "::json)";
    }
    if (!plan.conflict.empty()) {
        std::vector<std::string> conflict;
        for (const auto& column : plan.conflict) conflict.push_back(quote_ident(column));
        cte += " ON CONFLICT (" + join(conflict) + ")";
        // Rows skipped by DO NOTHING are not returned by RETURNING, so they are absent from the
        // counts and the body. Any other resolution, an empty one included, updates the existing
        // row.
        if (plan.preferences.resolution == "ignore-duplicates") {
            cte += " DO NOTHING";
        } else {
            std::vector<std::string> assignments;
            for (const auto& column : quoted) assignments.push_back(column + " = EXCLUDED." + column);
            cte += " DO UPDATE SET " + join(assignments);
        }
    }
    // xmax is 0 on a row the statement inserted, not on one it updated
    return cte + " RETURNING t0.*" + (is_upsert(plan) ? ", (t0.xmax = 0) AS _inserted" : "");
}

std::expected<std::string, RestError> update_cte(SqlBuilder& builder, const MutationPlan& plan) {
    std::string target = qualified_name(plan.table->schema, plan.table->name);
    // Filter values are bound before the body although they stand after it in the text;
    // placeholders refer to the parameter list, not to their place in the statement.
    auto where = builder.root_conditions(*plan.table, "t0", plan.parts);
    if (!where) return where;
    if (plan.columns.empty()) return "SELECT * FROM " + target + " WHERE FALSE";
    std::vector<std::string> assignments;
    for (const auto& column : plan.columns)
        assignments.push_back(quote_ident(column) + " = _body." + quote_ident(column));
    // `_body` is exactly one row, so joining it to the table does not multiply the updated rows.
    return "UPDATE " + target + " AS t0 SET " + join(assignments) + " FROM json_populate_record(NULL::" + target +
           ", " + builder.param(plan.payload.dump()) + "::json) AS _body WHERE " + *where + " RETURNING t0.*";
}

std::expected<std::string, RestError> delete_cte(SqlBuilder& builder, const MutationPlan& plan) {
    auto where = builder.root_conditions(*plan.table, "t0", plan.parts);
    if (!where) return where;
    // RETURNING gives the rows as they were before deletion, so they can still be answered.
    return "DELETE FROM " + qualified_name(plan.table->schema, plan.table->name) + " AS t0 WHERE " + *where +
           " RETURNING t0.*";
}

}  // namespace

namespace {

std::string read_source(SqlBuilder& builder, const ReadPlan& plan) {
    if (!plan.call) return qualified_name(plan.table->schema, plan.table->name);
    std::string from = call_sql(builder, *plan.call);
    // A single composite that is NULL means "nothing": answer null, not an object of nulls.
    if (plan.one_row_result) from = "(SELECT * FROM " + from + " AS _f WHERE NOT (_f IS NULL))";
    return from;
}

}  // namespace

// EXPLAIN without ANALYZE plans the query but does not run it, so the result is a JSON plan
// carrying the planner's row estimate.
std::expected<PgStatement, RestError> planned_count_statement(const ReadPlan& plan, const SchemaCache& cache) {
    SqlBuilder builder(cache);
    std::string from = read_source(builder, plan);
    auto counted = builder.select(*plan.table, from, plan.parts, true);
    if (!counted) return std::unexpected(counted.error());
    return PgStatement{"EXPLAIN (FORMAT JSON) " + *counted, builder.params()};
}

std::expected<TracedStatement, RestError> traced_read_statement(const ReadPlan& plan, const SchemaCache& cache) {
    SqlBuilder builder(cache);
    // Built once and used in both the count and the row query, so a function's arguments are bound
    // only once.
    std::string from = read_source(builder, plan);
    std::optional<std::string> count_sql;
    // A planned count is left out because planned_count_statement gets it separately.
    if (plan.count && plan.count_method != "planned") {
        auto counted = builder.select(*plan.table, from, plan.parts, true);
        if (!counted) return std::unexpected(counted.error());
        // an estimated count is exact only up to the threshold: count no further
        std::string cap = plan.count_method == "estimated"
                              ? " LIMIT " + builder.param(std::to_string(estimated_count_threshold + 1)) + "::bigint"
                              : "";
        // The limit is one above the threshold: with a threshold of N, a total of N + 1 means
        // "more than N".
        count_sql = "SELECT count(*) FROM (" + *counted + cap + ") AS _c";
    }
    auto rows = builder.select(*plan.table, from, plan.parts, false);
    if (!rows) return std::unexpected(rows.error());
    bool object = plan.wants_object() || plan.one_row_result;
    // Both `m` and `t` are ungrouped aggregates and so have exactly one row each; their cross join
    // is one row even when nothing matches.
    std::string sql = "SELECT m.body, m.n" + std::string(count_sql ? ", t.total" : "") + " FROM (SELECT " +
                      rows_body(plan.media, object) + " AS body, count(*) AS n FROM (" + *rows + ") AS _r) AS m";
    if (count_sql) sql += ", (" + *count_sql + ") AS t(total)";
    return TracedStatement{{sql, builder.params()}, builder.origins()};
}

std::expected<PgStatement, RestError> read_statement(const ReadPlan& plan, const SchemaCache& cache) {
    auto traced = traced_read_statement(plan, cache);
    if (!traced) return std::unexpected(traced.error());
    return std::move(traced->statement);
}

std::expected<PgStatement, RestError> mutation_statement(const MutationPlan& plan, const SchemaCache& cache) {
    SqlBuilder builder(cache);
    std::expected<std::string, RestError> cte;
    // Any action other than insert or update ends in the delete branch, so a new action needs its
    // own case here.
    if (plan.action == RestAction::insert)
        cte = insert_cte(builder, plan);
    else if (plan.action == RestAction::update)
        cte = update_cte(builder, plan);
    else
        cte = delete_cte(builder, plan);
    if (!cte) return std::unexpected(cte.error());
    std::string with = "WITH _mut AS (" + *cte + ")";
    std::string inserted;
    if (is_upsert(plan)) {
        // the rows as the table has them, without the inserted flag
        std::vector<std::string> columns;
        for (const auto& column : plan.table->columns) columns.push_back(quote_ident(column.name));
        // Naming the table's columns keeps `_inserted` out of the answered rows, while `_written`
        // keeps it for counting. Three rows written with one new give a count of 3 and inserted 1.
        with = "WITH _written AS (" + *cte + "), _mut AS (SELECT " + join(columns) + " FROM _written)";
        inserted = ", (SELECT count(*) FILTER (WHERE _inserted) FROM _written) AS inserted";
    }
    // The NULL stands where the body would be, so the result columns keep their positions.
    if (!plan.preferences.representation)
        return PgStatement{with + " SELECT NULL, count(*)" + inserted + " FROM _mut", builder.params()};
    // Rows come from `_mut` because a read of the table itself in this statement would see it as
    // it was before the write.
    auto rows = builder.select(*plan.table, "_mut", representation_parts(plan.parts), false);
    if (!rows) return std::unexpected(rows.error());
    // The count is taken from `_mut`, not `_r`, so a limit on the shown rows does not lower the
    // number of rows reported as written.
    return PgStatement{with + " SELECT " + rows_body(plan.media, plan.wants_object()) +
                           ", (SELECT count(*) FROM _mut)" + inserted + " FROM (" + *rows + ") AS _r",
                       builder.params()};
}

// A set is aggregated into an array and counted, with [] and 0 when empty. A single value always
// counts as 1, and a NULL result leaves the body NULL.
PgStatement scalar_call_statement(const ScalarCallPlan& plan, const SchemaCache& cache) {
    SqlBuilder builder(cache);
    std::string call = call_sql(builder, plan.call);
    // A scalar (or a set of scalars): the JSON value itself, as the REST layer answers.
    std::string sql =
        plan.call.function->returns_set
            ? "SELECT coalesce(json_agg(_v.value), '[]'::json)::text, count(*) FROM " + call + " AS _v(value)"
            : "SELECT to_json(" + call + ")::text, 1";
    return {sql, builder.params()};
}

}  // namespace plinthwick::backend
