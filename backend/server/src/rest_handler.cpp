#include "rest_handler.hpp"

#include "request_auth.hpp"
#include "rest_query.hpp"
#include "rest_sql.hpp"

#include <algorithm>
#include <charconv>
#include <set>

namespace plinthwick::backend {
namespace {

struct Preferences {
    bool representation = false;
    bool count = false;
    std::string resolution;  // merge-duplicates, ignore-duplicates or empty
    bool missing_default = false;
    bool strict = false;
    std::optional<long> max_affected;  // honoured under handling=strict
};

Preferences read_preferences(const HttpRequest& request) {
    Preferences preferences;
    std::string header = request.header("prefer");
    std::size_t start = 0;
    while (start <= header.size()) {
        auto end = header.find(',', start);
        if (end == std::string::npos) end = header.size();
        std::string item = header.substr(start, end - start);
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (item == "return=representation")
            preferences.representation = true;
        else if (item == "count=exact" || item == "count=planned" || item == "count=estimated")
            preferences.count = true;
        else if (item.starts_with("resolution="))
            preferences.resolution = item.substr(11);
        else if (item == "missing=default")
            preferences.missing_default = true;
        else if (item == "handling=strict")
            preferences.strict = true;
        else if (item.starts_with("max-affected=")) {
            long limit = 0;
            auto [end, error] = std::from_chars(item.data() + 13, item.data() + item.size(), limit);
            if (error == std::errc() && end == item.data() + item.size()) preferences.max_affected = limit;
        }
        start = end + 1;
    }
    return preferences;
}

bool wants_object(const HttpRequest& request) {
    return request.header("accept").find("application/vnd.pgrst.object+json") != std::string::npos;
}

HttpResponse error_response(RestError error) {
    return rest_error_response(error);
}

RestError single_object_error(long rows) {
    return {406, "PGRST116", "Cannot coerce the result to a single JSON object",
            "The result contains " + std::to_string(rows) + " rows", std::nullopt};
}

HttpResponse token_error(const TokenRejection& rejection) {
    RestError error{401, rejection.expired ? "PGRST303" : "PGRST301",
                    rejection.expired ? "JWT expired" : rejection.reason, std::nullopt, std::nullopt};
    auto response = rest_error_response(error);
    response.headers.emplace_back("WWW-Authenticate",
                                  std::string("Bearer error=\"invalid_token\", error_description=\"") +
                                      (rejection.expired ? "JWT expired" : "invalid token") + "\"");
    return response;
}

std::string content_range(long offset, long rows, std::optional<long> total) {
    std::string range = rows > 0 ? std::to_string(offset) + "-" + std::to_string(offset + rows - 1) : "*";
    return range + "/" + (total ? std::to_string(*total) : "*");
}

// The statement that opens every request: the caller's role and claims, as
// the hosted REST layer sets them.
PgStatement prelude(const Caller& caller, const HttpRequest& request) {
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) {
        if (name != "authorization" && name != "apikey" && name != "cookie") headers[name] = value;
    }
    // GET and HEAD (reads, and functions called by GET) change nothing: as
    // in PostgREST, a volatile function that writes is refused there (25006).
    bool reading = request.method == "GET" || request.method == "HEAD";
    return {std::string("SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
                        "set_config('request.method', $3, true), set_config('request.path', $4, true), "
                        "set_config('request.headers', $5, true)") +
                (reading ? ", set_config('transaction_read_only', 'on', true)" : ""),
            {caller.role, caller.claims.dump(), request.method, request.path, wire_text(headers)}};
}

std::string json_value_text(const Json& value, bool array_type) {
    if (value.is_string()) return value.get<std::string>();
    if (array_type && value.is_array()) {
        std::vector<std::string> items;
        for (const auto& item : value) items.push_back(item.is_string() ? item.get<std::string>() : item.dump());
        return array_literal(items);
    }
    return value.dump();
}

class RequestRun {
public:
    RequestRun(const HttpRequest& request, const Caller& caller, PgPool& pool, const SchemaCache& cache,
               std::string schema)
        : request_(request),
          caller_(caller),
          pool_(pool),
          cache_(cache),
          schema_(std::move(schema)),
          query_(parse_query(request.query)),
          preferences_(read_preferences(request)) {}

    HttpResponse table(const std::string& name);
    HttpResponse rpc(const std::string& name);

private:
    // `one_row_result`: the answer is one object or null (a function returning
    // a single composite), not a list.
    HttpResponse read(const Table& table, const std::string& from_sql, const QueryParts& parts, SqlBuilder builder,
                      bool explicit_transaction, bool one_row_result = false);
    HttpResponse insert(const Table& table, const QueryParts& parts);
    HttpResponse update(const Table& table, const QueryParts& parts);
    HttpResponse remove(const Table& table, const QueryParts& parts);
    HttpResponse mutation(const Table& table, const std::string& cte, SqlBuilder& builder, const QueryParts& parts,
                          int success_status);
    HttpResponse run_mutation(const PgStatement& statement, bool counted, bool object, int success_status,
                              bool has_body);
    std::expected<const Function*, RestError> pick_function(const std::string& name,
                                                            const std::set<std::string>& keys) const;
    RestError from_pg(const PgError& error) const { return rest_error_from_pg(error, caller_.role != "anon"); }

    const HttpRequest& request_;
    const Caller& caller_;
    PgPool& pool_;
    const SchemaCache& cache_;
    std::string schema_;
    std::vector<std::pair<std::string, std::string>> query_;
    Preferences preferences_;
};

std::optional<long> parse_long(const std::string& text) {
    long number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// "Range: 10-19" (items), the header form of offset and limit.
std::optional<long> range_header_offset(const HttpRequest& request, std::optional<long>& limit) {
    std::string range = request.header("range");
    auto dash = range.find('-');
    if (dash == std::string::npos) return std::nullopt;
    auto from = parse_long(range.substr(0, dash));
    if (!from) return std::nullopt;
    auto to = parse_long(range.substr(dash + 1));
    if (to && *to >= *from && !limit) limit = *to - *from + 1;
    return from;
}

HttpResponse RequestRun::read(const Table& table, const std::string& from_sql, const QueryParts& parts_in,
                              SqlBuilder builder, bool explicit_transaction, bool one_row_result) {
    QueryParts parts = parts_in;
    auto& root = parts.modifiers[""];
    if (auto offset = range_header_offset(request_, root.limit); offset && !root.offset) root.offset = offset;
    bool object = wants_object(request_) || one_row_result;

    std::optional<std::string> count_sql;
    if (preferences_.count) {
        auto counted = builder.select(table, from_sql, parts, true);
        if (!counted) return error_response(counted.error());
        count_sql = "SELECT count(*) FROM (" + *counted + ") AS _c";
    }
    auto rows = builder.select(table, from_sql, parts, false);
    if (!rows) return error_response(rows.error());
    std::string body = object ? "(json_agg(_r) -> 0)::text" : "coalesce(json_agg(_r), '[]'::json)::text";
    std::string sql = "SELECT m.body, m.n" + std::string(count_sql ? ", t.total" : "") + " FROM (SELECT " + body +
                      " AS body, count(*) AS n FROM (" + *rows + ") AS _r) AS m";
    if (count_sql) sql += ", (" + *count_sql + ") AS t(total)";
    PgStatement statement{sql, builder.params()};

    auto lease = pool_.acquire();
    if (!lease) return error_response({503, "PGRST003", lease.error(), std::nullopt, std::nullopt});
    std::vector<PgStatement> statements;
    if (explicit_transaction) statements.push_back({"BEGIN", {}});
    statements.push_back(prelude(caller_, request_));
    statements.push_back(statement);
    auto results = (*lease)->pipeline(statements);
    if (!results) return error_response(from_pg(results.error()));
    const PgResult& result = results->back();
    long row_count = std::stol(result.value(0, 1));
    std::optional<long> total;
    if (count_sql) total = std::stol(result.value(0, 2));
    if (object && !one_row_result && row_count != 1) return error_response(single_object_error(row_count));
    if (explicit_transaction) {
        if (auto committed = (*lease)->exec({"COMMIT", {}}); !committed)
            return error_response(from_pg(committed.error()));
    }

    long offset = root.offset.value_or(0);
    if (total && row_count == 0 && offset > 0 && offset >= *total) {
        return error_response({416, "PGRST103", "Requested range not satisfiable",
                               "An offset of " + std::to_string(offset) + " was requested, but there are only " +
                                   std::to_string(*total) + " rows.",
                               std::nullopt});
    }
    int status = total && row_count < *total ? 206 : 200;
    HttpResponse response{status,
                          {{"Content-Type", object ? "application/vnd.pgrst.object+json; charset=utf-8"
                                                   : "application/json; charset=utf-8"},
                           {"Content-Range", content_range(offset, row_count, total)}},
                          result.is_null(0, 0) ? "null" : result.value(0, 0)};
    return response;
}

std::expected<std::vector<std::string>, RestError> body_columns(const Table& table, const Json& rows,
                                                                const QueryParts& parts) {
    std::vector<std::string> columns = parts.columns;
    if (columns.empty()) {
        for (const auto& row : rows) {
            if (!row.is_object())
                return std::unexpected(
                    RestError{400, "PGRST102", "All object keys must match", std::nullopt, std::nullopt});
            for (const auto& [key, value] : row.items()) {
                if (std::find(columns.begin(), columns.end(), key) == columns.end()) columns.push_back(key);
            }
        }
    }
    for (const auto& column : columns) {
        if (!table.column(column)) {
            return std::unexpected(
                RestError{400, "PGRST204",
                          "Could not find the '" + column + "' column of '" + table.name + "' in the schema cache",
                          std::nullopt, std::nullopt});
        }
    }
    return columns;
}

std::expected<Json, RestError> json_body(const HttpRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded()) {
        return std::unexpected(RestError{400, "PGRST102", "Empty or invalid json", std::nullopt, std::nullopt});
    }
    return body;
}

HttpResponse RequestRun::run_mutation(const PgStatement& statement, bool counted, bool object, int success_status,
                                      bool has_body) {
    auto lease = pool_.acquire();
    if (!lease) return error_response({503, "PGRST003", lease.error(), std::nullopt, std::nullopt});
    auto results = (*lease)->pipeline({{"BEGIN", {}}, prelude(caller_, request_), statement});
    if (!results) return error_response(from_pg(results.error()));
    const PgResult& result = results->back();
    long rows = std::stol(result.value(0, 1));
    if (object && rows != 1) return error_response(single_object_error(rows));  // the lease rolls back
    if (preferences_.strict && preferences_.max_affected && rows > *preferences_.max_affected) {
        return error_response({400, "PGRST124", "Query result exceeds max-affected preference constraint",
                               "The query affects " + std::to_string(rows) + " rows", std::nullopt});
    }
    if (auto committed = (*lease)->exec({"COMMIT", {}}); !committed) return error_response(from_pg(committed.error()));
    HttpResponse response{has_body ? (success_status == 201 ? 201 : 200) : success_status, {}, ""};
    if (has_body) {
        response.headers.emplace_back("Content-Type", object ? "application/vnd.pgrst.object+json; charset=utf-8"
                                                             : "application/json; charset=utf-8");
        response.body = result.is_null(0, 0) ? "null" : result.value(0, 0);
    }
    response.headers.emplace_back("Content-Range", "*/" + (counted ? std::to_string(rows) : std::string("*")));
    return response;
}

HttpResponse RequestRun::mutation(const Table& table, const std::string& cte, SqlBuilder& builder,
                                  const QueryParts& parts, int success_status) {
    bool object = wants_object(request_);
    bool has_body = preferences_.representation;
    std::string sql;
    if (has_body) {
        auto rows = builder.select(table, "_mut", parts, false);
        if (!rows) return error_response(rows.error());
        std::string body = object ? "(json_agg(_r) -> 0)::text" : "coalesce(json_agg(_r), '[]'::json)::text";
        sql = "WITH _mut AS (" + cte + ") SELECT " + body + ", (SELECT count(*) FROM _mut) FROM (" + *rows + ") AS _r";
    } else {
        sql = "WITH _mut AS (" + cte + ") SELECT NULL, count(*) FROM _mut";
    }
    return run_mutation({sql, builder.params()}, preferences_.count, object, success_status, has_body);
}

HttpResponse RequestRun::insert(const Table& table, const QueryParts& parts) {
    auto body = json_body(request_);
    if (!body) return error_response(body.error());
    Json rows = body->is_array() ? *body : Json::array({*body});
    auto columns = body_columns(table, rows, parts);
    if (!columns) return error_response(columns.error());
    SqlBuilder builder(cache_);
    std::string target = qualified_name(table.schema, table.name);
    std::vector<std::string> quoted;
    for (const auto& column : *columns) quoted.push_back(quote_ident(column));
    std::string column_list;
    for (std::size_t i = 0; i < quoted.size(); ++i) column_list += (i ? ", " : "") + quoted[i];

    std::string cte;
    if (rows.empty()) {
        cte = "SELECT * FROM " + target + " WHERE FALSE";
    } else if (columns->empty()) {
        cte = "INSERT INTO " + target + " AS t0 DEFAULT VALUES RETURNING t0.*";
    } else {
        if (preferences_.missing_default) {
            // Keys a row leaves out take the column's DEFAULT rather than NULL.
            std::string values;
            for (const auto& row : rows) {
                std::string record =
                    "json_populate_record(NULL::" + target + ", " + builder.param(row.dump()) + "::json)";
                std::string tuple;
                for (std::size_t i = 0; i < columns->size(); ++i) {
                    tuple += (i ? ", " : "") +
                             (row.contains((*columns)[i]) ? "(" + record + ")." + quoted[i] : std::string("DEFAULT"));
                }
                values += (values.empty() ? "(" : ", (") + tuple + ")";
            }
            cte = "INSERT INTO " + target + " AS t0 (" + column_list + ") VALUES " + values;
        } else {
            cte = "INSERT INTO " + target + " AS t0 (" + column_list + ") SELECT " + column_list +
                  " FROM json_populate_recordset(NULL::" + target + ", " + builder.param(rows.dump()) + "::json)";
        }
        if (!preferences_.resolution.empty()) {
            std::vector<std::string> conflict = parts.on_conflict.empty() ? table.primary_key : parts.on_conflict;
            if (conflict.empty()) {
                return error_response({400, "PGRST100", "An upsert needs on_conflict or a primary key on " + table.name,
                                       std::nullopt, std::nullopt});
            }
            std::string conflict_list;
            for (const auto& column : conflict) {
                if (!table.column(column))
                    return error_response(
                        {400, "42703", "column " + column + " does not exist", std::nullopt, std::nullopt});
                conflict_list += (conflict_list.empty() ? "" : ", ") + quote_ident(column);
            }
            cte += " ON CONFLICT (" + conflict_list + ")";
            if (preferences_.resolution == "ignore-duplicates") {
                cte += " DO NOTHING";
            } else {
                std::string assignments;
                for (const auto& column : quoted)
                    assignments += (assignments.empty() ? "" : ", ") + column + " = EXCLUDED." + column;
                cte += " DO UPDATE SET " + assignments;
            }
        }
        cte += " RETURNING t0.*";
    }
    return mutation(table, cte, builder, parts, 201);
}

HttpResponse RequestRun::update(const Table& table, const QueryParts& parts) {
    auto body = json_body(request_);
    if (!body) return error_response(body.error());
    if (!body->is_object())
        return error_response({400, "PGRST102", "Empty or invalid json", std::nullopt, std::nullopt});
    auto columns = body_columns(table, Json::array({*body}), parts);
    if (!columns) return error_response(columns.error());
    SqlBuilder builder(cache_);
    std::string target = qualified_name(table.schema, table.name);
    auto where = builder.root_conditions(table, "t0", parts);
    if (!where) return error_response(where.error());
    std::string cte;
    if (columns->empty()) {
        cte = "SELECT * FROM " + target + " WHERE FALSE";
    } else {
        std::string assignments;
        for (const auto& column : *columns) {
            assignments += (assignments.empty() ? "" : ", ") + quote_ident(column) + " = _body." + quote_ident(column);
        }
        cte = "UPDATE " + target + " AS t0 SET " + assignments + " FROM json_populate_record(NULL::" + target + ", " +
              builder.param(body->dump()) + "::json) AS _body WHERE " + *where + " RETURNING t0.*";
    }
    return mutation(table, cte, builder, parts, 204);
}

HttpResponse RequestRun::remove(const Table& table, const QueryParts& parts) {
    SqlBuilder builder(cache_);
    auto where = builder.root_conditions(table, "t0", parts);
    if (!where) return error_response(where.error());
    std::string cte =
        "DELETE FROM " + qualified_name(table.schema, table.name) + " AS t0 WHERE " + *where + " RETURNING t0.*";
    return mutation(table, cte, builder, parts, 204);
}

HttpResponse RequestRun::table(const std::string& name) {
    const Table* table = cache_.table(schema_, name);
    if (!table) {
        return error_response({404, "PGRST205",
                               "Could not find the table '" + schema_ + "." + name + "' in the schema cache",
                               std::nullopt, std::nullopt});
    }
    auto parts = parse_query_parts(query_, nullptr);
    if (!parts) return error_response(parts.error());
    const std::string& method = request_.method;
    if (method == "GET" || method == "HEAD")
        return read(*table, qualified_name(table->schema, table->name), *parts, SqlBuilder(cache_), false);
    if (method == "POST") return insert(*table, *parts);
    if (method == "PATCH") return update(*table, *parts);
    if (method == "DELETE") return remove(*table, *parts);
    return error_response({405, "PGRST117", "Unsupported HTTP method: " + method, std::nullopt, std::nullopt});
}

std::expected<const Function*, RestError> RequestRun::pick_function(const std::string& name,
                                                                    const std::set<std::string>& keys) const {
    std::vector<const Function*> fitting;
    for (const Function* function : cache_.functions(schema_, name)) {
        bool fits = std::all_of(keys.begin(), keys.end(), [&](const std::string& key) {
            return std::any_of(function->args.begin(), function->args.end(),
                               [&](const FunctionArg& arg) { return arg.name == key; });
        });
        fits = fits && std::all_of(function->args.begin(), function->args.end(),
                                   [&](const FunctionArg& arg) { return arg.has_default || keys.contains(arg.name); });
        if (fits) fitting.push_back(function);
    }
    std::string signature;
    for (const auto& key : keys) signature += (signature.empty() ? "" : ", ") + key;
    if (fitting.empty()) {
        return std::unexpected(
            RestError{404, "PGRST202",
                      "Could not find the function " + schema_ + "." + name + "(" + signature + ") in the schema cache",
                      "Searched for the function " + schema_ + "." + name +
                          (keys.empty() ? " without parameters" : " with parameters " + signature) +
                          ", but no matches were found in the schema cache.",
                      std::nullopt});
    }
    if (fitting.size() > 1) {
        return std::unexpected(RestError{300, "PGRST203",
                                         "Could not choose the best candidate function between: " + name, std::nullopt,
                                         "Try renaming the parameters or the function itself in the database"});
    }
    return fitting.front();
}

HttpResponse RequestRun::rpc(const std::string& name) {
    const std::string& method = request_.method;
    bool by_query = method == "GET" || method == "HEAD";
    if (!by_query && method != "POST") {
        return error_response(
            {405, "PGRST101", "Only GET and POST verbs are allowed for rpc", std::nullopt, std::nullopt});
    }
    std::vector<std::pair<std::string, Json>> args;
    if (by_query) {
        std::set<std::string> arg_names;
        for (const Function* function : cache_.functions(schema_, name)) {
            for (const auto& arg : function->args) arg_names.insert(arg.name);
        }
        for (const auto& [key, value] : query_) {
            if (arg_names.contains(key)) args.emplace_back(key, Json(value));
        }
    } else {
        Json body = request_.body.empty() ? Json::object() : Json::parse(request_.body, nullptr, false);
        if (!body.is_object())
            return error_response({400, "PGRST102", "Empty or invalid json", std::nullopt, std::nullopt});
        for (const auto& [key, value] : body.items()) args.emplace_back(key, value);
    }
    std::set<std::string> keys;
    for (const auto& [key, value] : args) keys.insert(key);
    auto function = pick_function(name, keys);
    if (!function) return error_response(function.error());

    std::set<std::string> claimed = by_query ? keys : std::set<std::string>{};
    auto parts = parse_query_parts(query_, [&](const std::string& key) { return claimed.contains(key); });
    if (!parts) return error_response(parts.error());

    SqlBuilder builder(cache_);
    std::string call = qualified_name((*function)->schema, (*function)->name) + "(";
    bool first = true;
    for (const auto& [key, value] : args) {
        const FunctionArg* arg = nullptr;
        for (const auto& candidate : (*function)->args) {
            if (candidate.name == key) arg = &candidate;
        }
        std::string placeholder =
            value.is_null() ? builder.null_param() : builder.param(json_value_text(value, arg->is_array));
        call += (first ? "" : ", ") + quote_ident(key) + " => " + placeholder + "::" + arg->type;
        first = false;
    }
    call += ")";

    const Function& fn = **function;
    if (fn.returns_rows) {
        std::string type = fn.return_type;
        auto dot = type.find('.');
        std::string type_schema = dot == std::string::npos ? fn.schema : type.substr(0, dot);
        std::string type_name = dot == std::string::npos ? type : type.substr(dot + 1);
        const Table* row_type = cache_.table(type_schema, type_name);
        Table result_shape{fn.schema, fn.name, fn.result_columns, {}, {}};
        // A single composite that is NULL means "nothing": answer null, not an object of nulls.
        std::string from = fn.returns_set ? call : "(SELECT * FROM " + call + " AS _f WHERE NOT (_f IS NULL))";
        return read(row_type ? *row_type : result_shape, from, *parts, std::move(builder), !by_query, !fn.returns_set);
    }

    // A scalar (or a set of scalars): the JSON value itself, as the REST layer answers.
    std::string sql = fn.returns_set ? "SELECT coalesce(json_agg(_v.value), '[]'::json)::text, count(*) FROM " + call +
                                           " AS _v(value)"
                                     : "SELECT to_json(" + call + ")::text, 1";
    auto lease = pool_.acquire();
    if (!lease) return error_response({503, "PGRST003", lease.error(), std::nullopt, std::nullopt});
    auto results = (*lease)->pipeline({prelude(caller_, request_), {sql, builder.params()}});
    if (!results) return error_response(from_pg(results.error()));
    if (fn.returns_void) return {204, {}, ""};
    const PgResult& result = results->back();
    return {
        200, {{"Content-Type", "application/json; charset=utf-8"}}, result.is_null(0, 0) ? "null" : result.value(0, 0)};
}

}  // namespace

HttpResponse RestHandler::handle(const HttpRequest& request, const std::string& subpath) const {
    auto caller = identify_caller(request, config_.jwt_secret);
    if (!caller) return token_error(caller.error());
    auto cache = schema_.current();
    if (!cache)
        return error_response({503, "PGRST002", "Could not query the database for the schema cache. Retrying.",
                               std::nullopt, std::nullopt});

    bool reading = request.method == "GET" || request.method == "HEAD";
    std::string schema = request.header(reading ? "accept-profile" : "content-profile");
    if (schema.empty()) schema = "public";
    if (!cache->exposes(schema)) {
        return error_response({406, "PGRST106", "Invalid schema: " + schema, std::nullopt,
                               "Only the following schemas are exposed: public"});
    }
    std::string name = subpath.starts_with("/") ? subpath.substr(1) : subpath;
    if (name.empty() || (name.find('/') != std::string::npos && !name.starts_with("rpc/"))) {
        return error_response({404, "PGRST125", "Invalid path specified in request URL", std::nullopt, std::nullopt});
    }
    RequestRun run(request, *caller, pool_, *cache, schema);
    if (name.starts_with("rpc/")) return run.rpc(name.substr(4));
    return run.table(name);
}

}  // namespace plinthwick::backend
