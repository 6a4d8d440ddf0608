#include "schema_cache.hpp"

#include <common/json.hpp>

#include <libpq-fe.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace plinthwick::backend {
namespace {

constexpr const char* catalog_query = R"SQL(
with cols as (
  select n.nspname as schema, c.relname as name, c.oid,
         json_agg(json_build_object('name', a.attname, 'type', format_type(a.atttypid, a.atttypmod),
                                    'array', t.typcategory = 'A') order by a.attnum) as columns
  from pg_class c
  join pg_namespace n on n.oid = c.relnamespace
  join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
  join pg_type t on t.oid = a.atttypid
  where n.nspname = any($1::text[]) and c.relkind in ('r', 'v', 'm', 'p', 'f')
  group by 1, 2, 3
), keys as (
  select i.indrelid as oid, i.indisprimary as primary_key,
         json_agg(a.attname order by k.ord) as columns
  from pg_index i
  cross join lateral unnest(i.indkey) with ordinality as k(attnum, ord)
  join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum
  where i.indisunique and i.indpred is null and i.indexprs is null
  group by i.indexrelid, i.indrelid, i.indisprimary
)
select json_build_object(
  'tables', coalesce((select json_agg(json_build_object(
      'schema', cols.schema, 'name', cols.name, 'columns', cols.columns,
      'primary_key', (select k.columns from keys k where k.oid = cols.oid and k.primary_key limit 1),
      'unique_keys', coalesce((select json_agg(k.columns) from keys k where k.oid = cols.oid), '[]'::json)))
    from cols), '[]'::json),
  'foreign_keys', coalesce((select json_agg(json_build_object(
      'name', con.conname,
      'from_schema', n1.nspname, 'from_table', c1.relname,
      'from_columns', (select json_agg(a.attname order by k.ord) from unnest(con.conkey) with ordinality k(attnum, ord)
                       join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.attnum),
      'to_schema', n2.nspname, 'to_table', c2.relname,
      'to_columns', (select json_agg(a.attname order by k.ord) from unnest(con.confkey) with ordinality k(attnum, ord)
                     join pg_attribute a on a.attrelid = con.confrelid and a.attnum = k.attnum)))
    from pg_constraint con
    join pg_class c1 on c1.oid = con.conrelid join pg_namespace n1 on n1.oid = c1.relnamespace
    join pg_class c2 on c2.oid = con.confrelid join pg_namespace n2 on n2.oid = c2.relnamespace
    where con.contype = 'f' and n1.nspname = any($1::text[]) and n2.nspname = any($1::text[])), '[]'::json),
  'functions', coalesce((select json_agg(json_build_object(
      'schema', n.nspname, 'name', p.proname,
      'args', coalesce((select json_agg(json_build_object(
                  'name', coalesce(p.proargnames[k], ''),
                  'type', format_type(coalesce(p.proallargtypes[k], p.proargtypes[k - 1]), null),
                  'array', (select typcategory = 'A' from pg_type where oid = coalesce(p.proallargtypes[k], p.proargtypes[k - 1])))
                  order by k)
                from generate_series(1, coalesce(array_length(p.proargmodes, 1), p.pronargs)) k
                where p.proargmodes is null or p.proargmodes[k] in ('i', 'b', 'v')), '[]'::json),
      'defaults', p.pronargdefaults,
      'return_type', format_type(p.prorettype, null),
      'returns_set', p.proretset,
      'returns_rows', t.typtype = 'c' or p.prorettype = 'record'::regtype,
      'returns_void', p.prorettype = 'void'::regtype,
      'result_columns', coalesce(
        (select json_agg(json_build_object('name', p.proargnames[k], 'type', format_type(p.proallargtypes[k], null)) order by k)
         from generate_series(1, coalesce(array_length(p.proargmodes, 1), 0)) k
         where p.proargmodes[k] in ('o', 'b', 't')),
        (select json_agg(json_build_object('name', a.attname, 'type', format_type(a.atttypid, a.atttypmod)) order by a.attnum)
         from pg_attribute a where a.attrelid = t.typrelid and a.attnum > 0 and not a.attisdropped),
        '[]'::json)))
    from pg_proc p
    join pg_namespace n on n.oid = p.pronamespace
    join pg_type t on t.oid = p.prorettype
    where n.nspname = any($1::text[]) and p.prokind = 'f'), '[]'::json)
)::text
)SQL";

std::string schema_array(const std::vector<std::string>& schemas) {
    std::string out = "{";
    for (std::size_t i = 0; i < schemas.size(); ++i) out += (i ? "," : "") + ("\"" + schemas[i] + "\"");
    return out + "}";
}

std::vector<std::string> strings_of(const Json& array) {
    std::vector<std::string> out;
    if (array.is_array()) {
        for (const auto& item : array) out.push_back(item.get<std::string>());
    }
    return out;
}

}  // namespace

const Column* Table::column(const std::string& column_name) const {
    for (const auto& candidate : columns) {
        if (candidate.name == column_name) return &candidate;
    }
    return nullptr;
}

bool Table::is_unique(std::vector<std::string> wanted) const {
    std::sort(wanted.begin(), wanted.end());
    for (auto key : unique_keys) {
        std::sort(key.begin(), key.end());
        if (key == wanted) return true;
    }
    return false;
}

std::expected<std::shared_ptr<const SchemaCache>, std::string> SchemaCache::load(
    PgConnection& conn, const std::vector<std::string>& schemas) {
    auto result = conn.exec({catalog_query, {schema_array(schemas)}});
    if (!result) return std::unexpected("schema cache query failed: " + result.error().message);
    Json catalog = Json::parse(result->value(0, 0));

    auto cache = std::make_shared<SchemaCache>();
    cache->schemas_ = schemas;
    for (const auto& item : catalog["tables"]) {
        Table table{item["schema"], item["name"], {}, strings_of(item["primary_key"]), {}};
        for (const auto& column : item["columns"])
            table.columns.push_back({column["name"], column["type"], column["array"]});
        for (const auto& key : item["unique_keys"]) table.unique_keys.push_back(strings_of(key));
        cache->tables_.emplace(std::pair{table.schema, table.name}, std::move(table));
    }
    for (const auto& item : catalog["foreign_keys"]) {
        cache->foreign_keys_.push_back({item["name"], item["from_schema"], item["from_table"],
                                        strings_of(item["from_columns"]), item["to_schema"], item["to_table"],
                                        strings_of(item["to_columns"])});
    }
    for (const auto& item : catalog["functions"]) {
        Function function{item["schema"],       item["name"],        {}, item["return_type"], item["returns_set"],
                          item["returns_rows"], item["returns_void"]};
        for (const auto& column : item["result_columns"])
            function.result_columns.push_back({column["name"], column["type"], false});
        int defaults = item["defaults"];
        const auto& args = item["args"];
        for (std::size_t i = 0; i < args.size(); ++i) {
            bool has_default = static_cast<int>(args.size() - i) <= defaults;
            function.args.push_back({args[i]["name"], args[i]["type"], has_default,
                                     args[i]["array"].is_boolean() && args[i]["array"].get<bool>()});
        }
        cache->functions_.emplace(std::pair{function.schema, function.name}, std::move(function));
    }
    return cache;
}

const Table* SchemaCache::table(const std::string& schema, const std::string& name) const {
    auto found = tables_.find({schema, name});
    return found == tables_.end() ? nullptr : &found->second;
}

std::vector<const Function*> SchemaCache::functions(const std::string& schema, const std::string& name) const {
    std::vector<const Function*> out;
    auto [first, last] = functions_.equal_range({schema, name});
    for (auto it = first; it != last; ++it) out.push_back(&it->second);
    return out;
}

bool SchemaCache::exposes(const std::string& schema) const {
    return std::find(schemas_.begin(), schemas_.end(), schema) != schemas_.end();
}

SchemaCacheHolder::SchemaCacheHolder(std::string conninfo, std::vector<std::string> schemas)
    : conninfo_(std::move(conninfo)), schemas_(std::move(schemas)) {}

SchemaCacheHolder::~SchemaCacheHolder() {
    stopping_ = true;
    if (listener_.joinable()) listener_.join();
}

std::expected<void, std::string> SchemaCacheHolder::reload(PgConnection& conn) {
    auto cache = SchemaCache::load(conn, schemas_);
    if (!cache) return std::unexpected(cache.error());
    std::atomic_store(&cache_, *cache);
    return {};
}

std::expected<void, std::string> SchemaCacheHolder::start() {
    auto conn = PgConnection::open(conninfo_);
    if (!conn) return std::unexpected(conn.error());
    auto loaded = reload(**conn);
    if (!loaded) return loaded;
    listener_ = std::thread([this] { listen_loop(); });
    return {};
}

void SchemaCacheHolder::listen_loop() {
    while (!stopping_) {
        auto conn = PgConnection::open(conninfo_);
        if (!conn) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        if (!(*conn)->exec({"LISTEN pgrst", {}})) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        // A change may have happened while no listener was connected.
        if (auto loaded = reload(**conn); !loaded) std::cerr << loaded.error() << "\n";
        PGconn* raw = (*conn)->raw();
        while (!stopping_ && PQstatus(raw) == CONNECTION_OK) {
            int socket = PQsocket(raw);
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(socket, &readable);
            timeval timeout{0, 200000};
            if (select(socket + 1, &readable, nullptr, nullptr, &timeout) < 0) break;
            if (!PQconsumeInput(raw)) break;
            bool changed = false;
            while (PGnotify* notice = PQnotifies(raw)) {
                changed = true;
                PQfreemem(notice);
            }
            if (changed) {
                if (auto loaded = reload(**conn); !loaded) std::cerr << loaded.error() << "\n";
            }
        }
    }
}

}  // namespace plinthwick::backend
