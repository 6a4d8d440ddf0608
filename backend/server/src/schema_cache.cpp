/*
 * Builds an in-memory picture of the served schemas from one catalogue query and keeps it current.
 * SchemaCache::load parses the JSON answer in a fixed order: tables first, then foreign keys,
 * which are filtered against those tables, then functions. SchemaCacheHolder::start loads the
 * first cache and launches a thread that listens for notifications and reloads after them. A
 * reload builds a whole new cache and swaps one shared pointer, so a reader holding the old one
 * keeps a consistent view.
 */
#include "schema_cache.hpp"

#include <common/json.hpp>

#include <libpq-fe.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>

namespace plinthwick::backend {
namespace {

// Answers one row with one JSON text; $1 is the array of served schemas. Foreign keys are read
// from all schemas and narrowed later by served_foreign_keys. Partial and expression indexes are
// left out of the keys because they do not make their plain columns unique. json_agg gives null
// over no rows, hence the coalesce to an empty array. For functions, proallargtypes and
// proargmodes are null when all arguments are inputs; the types then come from proargtypes, which
// counts from 0, hence k - 1.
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
    where con.contype = 'f'), '[]'::json),
  -- view columns that show a column of a table under its own name: a view
  -- over a table takes part in the table's relationships through them
  'view_columns', coalesce((select json_agg(distinct jsonb_build_object(
      'view_schema', vn.nspname, 'view', vc.relname, 'table_schema', tn.nspname, 'table', tc.relname, 'column', ta.attname))
    from pg_rewrite r
    join pg_class vc on vc.oid = r.ev_class and vc.relkind in ('v', 'm')
    join pg_namespace vn on vn.oid = vc.relnamespace
    join pg_depend d on d.objid = r.oid and d.classid = 'pg_rewrite'::regclass
                    and d.refclassid = 'pg_class'::regclass and d.refobjsubid > 0
    join pg_class tc on tc.oid = d.refobjid and tc.oid <> vc.oid
    join pg_namespace tn on tn.oid = tc.relnamespace
    join pg_attribute ta on ta.attrelid = tc.oid and ta.attnum = d.refobjsubid
    join pg_attribute va on va.attrelid = vc.oid and va.attname = ta.attname and not va.attisdropped
    where vn.nspname = any($1::text[])), '[]'::json),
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
      -- a function of one row of a relation is a computed field or, when it
      -- returns rows of a relation, a computed relationship
      'row_argument', (select json_build_array(an.nspname, ac.relname) from pg_type at
                       join pg_class ac on ac.oid = at.typrelid join pg_namespace an on an.oid = ac.relnamespace
                       where p.pronargs = 1 and at.oid = p.proargtypes[0]),
      'row_result', (select json_build_array(rn.nspname, rc.relname) from pg_class rc
                     join pg_namespace rn on rn.oid = rc.relnamespace where rc.oid = t.typrelid),
      'one_row', not p.proretset or p.prorows = 1,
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

// Writes a Postgres array literal: public and api become {"public","api"}. No schemas gives {},
// which matches nothing in the query.
std::string schema_array(const std::vector<std::string>& schemas) {
    std::string out = "{";
    for (std::size_t i = 0; i < schemas.size(); ++i) out += (i ? "," : "") + ("\"" + schemas[i] + "\"");
    return out + "}";
}

// A JSON null becomes an empty list; a table without a primary key arrives that way.
std::vector<std::string> strings_of(const Json& array) {
    std::vector<std::string> out;
    if (array.is_array()) {
        for (const auto& item : array) out.push_back(item.get<std::string>());
    }
    return out;
}

// The query yields null here when a function does not take exactly one row argument, or does not
// return a relation's row type.
std::optional<std::pair<std::string, std::string>> relation_of(const Json& pair) {
    if (!pair.is_array() || pair.size() != 2) return std::nullopt;
    return std::pair{pair[0].get<std::string>(), pair[1].get<std::string>()};
}

using Relation = std::pair<std::string, std::string>;

// The views that show every one of `columns` of `table`, with the table itself.
std::vector<Relation> showing(const Relation& table, const std::vector<std::string>& columns,
                              const std::map<Relation, std::map<Relation, std::set<std::string>>>& shown_by) {
    // The table itself comes first and unconditionally, so a key between two plain tables survives
    // even when no view shows them.
    std::vector<Relation> out = {table};
    auto views = shown_by.find(table);
    if (views == shown_by.end()) return out;
    for (const auto& [view, shown] : views->second) {
        // A view must show the whole key. For a key on (org_id, id), a view showing only id is
        // left out, since a join through it could not compare org_id.
        if (std::all_of(columns.begin(), columns.end(), [&](const std::string& c) { return shown.contains(c); }))
            out.push_back(view);
    }
    return out;
}

}  // namespace

// The foreign keys between served relations: each key of the catalogue, and
// its copies onto views that show its columns on either side.
std::vector<ForeignKey> served_foreign_keys(const std::vector<ForeignKey>& keys, const Json& view_columns,
                                            const SchemaCache& cache) {
    // Grouping by table and then view gathers the one-column rows of the query into one set for
    // each view, which the subset test in showing needs.
    std::map<Relation, std::map<Relation, std::set<std::string>>> shown_by;  // table -> view -> columns
    for (const auto& item : view_columns) {
        Relation table{item["table_schema"], item["table"]};
        Relation view{item["view_schema"], item["view"]};
        shown_by[table][view].insert(item["column"].get<std::string>());
    }
    std::vector<ForeignKey> served;
    for (const auto& key : keys) {
        for (const auto& from : showing({key.from_schema, key.from_table}, key.from_columns, shown_by)) {
            // Every source is paired with every target. If one view shows the key on each side,
            // one foreign key becomes 2 x 2 = 4 entries, all with the same constraint name, so the
            // name alone does not identify an entry.
            for (const auto& to : showing({key.to_schema, key.to_table}, key.to_columns, shown_by)) {
                // Drops pairs with an end outside the served schemas. This asks the cache being
                // built, so its tables must already be in place.
                if (!cache.table(from.first, from.second) || !cache.table(to.first, to.second)) continue;
                served.push_back(
                    {key.name, from.first, from.second, key.from_columns, to.first, to.second, key.to_columns});
            }
        }
    }
    return served;
}

// The pointer leads into this table's own vector and is good only as long as the table is; null
// means there is no such column.
const Column* Table::column(const std::string& column_name) const {
    for (const auto& candidate : columns) {
        if (candidate.name == column_name) return &candidate;
    }
    return nullptr;
}

// Compares whole sets regardless of order: (b, a) matches a key on (a, b), but (a, b, c) does not,
// although it contains one. Both sides are sorted as copies, so the cached key keeps its column
// order.
bool Table::is_unique(std::vector<std::string> wanted) const {
    std::sort(wanted.begin(), wanted.end());
    for (auto key : unique_keys) {
        std::sort(key.begin(), key.end());
        if (key == wanted) return true;
    }
    return false;
}

// Fills a fresh cache and returns it as const, so nothing changes once readers can see it. A
// failed query comes back as an error and leaves no partial cache behind.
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
        // The key pair copies both names before emplace moves the table, so the move cannot empty
        // them first.
        cache->tables_.emplace(std::pair{table.schema, table.name}, std::move(table));
    }
    std::vector<ForeignKey> all_keys;
    for (const auto& item : catalog["foreign_keys"]) {
        all_keys.push_back({item["name"], item["from_schema"], item["from_table"], strings_of(item["from_columns"]),
                            item["to_schema"], item["to_table"], strings_of(item["to_columns"])});
    }
    // Must follow the table loop: served_foreign_keys looks up both ends in this cache and would
    // drop every key while the tables are still empty.
    cache->foreign_keys_ = served_foreign_keys(all_keys, catalog["view_columns"], *cache);
    for (const auto& item : catalog["functions"]) {
        Function function{item["schema"],       item["name"],        {}, item["return_type"], item["returns_set"],
                          item["returns_rows"], item["returns_void"]};
        function.row_argument = relation_of(item["row_argument"]);
        function.row_result = relation_of(item["row_result"]);
        function.one_row = item["one_row"];
        for (const auto& column : item["result_columns"])
            function.result_columns.push_back({column["name"], column["type"], false});
        // Postgres stores only how many arguments have defaults; they are the last ones among the
        // inputs.
        int defaults = item["defaults"];
        const auto& args = item["args"];
        for (std::size_t i = 0; i < args.size(); ++i) {
            // With 3 arguments and 1 default, the last one (i = 2) gives 3 - 2 = 1 <= 1 and has a
            // default, while i = 1 gives 2 <= 1 and has none.
            bool has_default = static_cast<int>(args.size() - i) <= defaults;
            // The array flag comes from a subquery and may be null, so its type is checked before
            // it is read as a boolean.
            function.args.push_back({args[i]["name"], args[i]["type"], has_default,
                                     args[i]["array"].is_boolean() && args[i]["array"].get<bool>()});
        }
        // Overloads share a key and are all kept.
        auto placed = cache->functions_.emplace(std::pair{function.schema, function.name}, std::move(function));
        // Stores a pointer to the entry just placed. Later insertions do not move existing
        // entries, but a copy of the cache would still point into the original, so share a cache
        // instead of copying it.
        if (placed->second.row_argument) cache->row_functions_[*placed->second.row_argument].push_back(&placed->second);
    }
    return cache;
}

// Null means the relation is not served. The pointer belongs to this cache, so the caller must
// hold the cache's shared pointer while using it, or a reload may free it.
const Table* SchemaCache::table(const std::string& schema, const std::string& name) const {
    auto found = tables_.find({schema, name});
    return found == tables_.end() ? nullptr : &found->second;
}

// Returns every overload of the name, and an empty list when there is none; choosing among them is
// left to the caller.
std::vector<const Function*> SchemaCache::functions(const std::string& schema, const std::string& name) const {
    std::vector<const Function*> out;
    auto [first, last] = functions_.equal_range({schema, name});
    for (auto it = first; it != last; ++it) out.push_back(&it->second);
    return out;
}

// The result is a reference, so the empty case needs a list that outlives the call; the static one
// serves all tables without row functions.
const std::vector<const Function*>& SchemaCache::row_functions(const Table& table) const {
    static const std::vector<const Function*> none;
    auto found = row_functions_.find({table.schema, table.name});
    return found == row_functions_.end() ? none : found->second;
}

namespace {

std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saves the previous pass's value before it is overwritten; the next column needs it
            // as its diagonal.
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::optional<std::string> SchemaCache::nearest_table(const std::string& schema, const std::string& name) const {
    // near: at most a third of the name's letters differ
    std::optional<std::string> best;
    // Starts one above the allowed distance so that the strict comparison below enforces the
    // limit. A 5-letter name allows max(1, 5 / 3) = 1 edit and starts at 2; a 9-letter name allows
    // 3 and starts at 4. Names shorter than three letters still get one edit. On a tie the table
    // visited first stays.
    std::size_t best_distance = std::max<std::size_t>(1, name.size() / 3) + 1;
    for (const auto& [key, table] : tables_) {
        if (key.first != schema) continue;
        std::size_t distance = edit_distance(name, key.second);
        if (distance < best_distance) {
            best_distance = distance;
            best = key.second;
        }
    }
    return best;
}

// Goes by the configured list, so a schema without any tables still counts as exposed.
bool SchemaCache::exposes(const std::string& schema) const {
    return std::find(schemas_.begin(), schemas_.end(), schema) != schemas_.end();
}

SchemaCacheHolder::SchemaCacheHolder(std::string conninfo, std::vector<std::string> schemas)
    : conninfo_(std::move(conninfo)), schemas_(std::move(schemas)) {}

SchemaCacheHolder::~SchemaCacheHolder() {
    // Must be set before the join, or the loop would never end. The join then waits for the
    // listener to notice, which can take as long as its current wait, connection attempt or
    // reload. When start never launched the thread, there is nothing to join.
    stopping_ = true;
    if (listener_.joinable()) listener_.join();
}

// The new cache is published only when it has loaded completely; on failure the previous one stays
// in use and the caller gets the error.
std::expected<void, std::string> SchemaCacheHolder::reload(PgConnection& conn) {
    auto cache = SchemaCache::load(conn, schemas_);
    if (!cache) return std::unexpected(cache.error());
    std::atomic_store(&cache_, *cache);
    return {};
}

// The first load runs on the caller's thread, so a bad connection or query is reported here and no
// thread is started. Call it once: assigning over a running thread would end the process.
std::expected<void, std::string> SchemaCacheHolder::start() {
    auto conn = PgConnection::open(conninfo_);
    if (!conn) return std::unexpected(conn.error());
    auto loaded = reload(**conn);
    if (!loaded) return loaded;
    listener_ = std::thread([this] { listen_loop(); });
    return {};
}

// Each pass of the outer loop is the life of one connection: connect, listen, reload, then wait
// for notices until the connection fails or the holder is being destroyed.
void SchemaCacheHolder::listen_loop() {
    while (!stopping_) {
        auto conn = PgConnection::open(conninfo_);
        if (!conn) {
            // The pause keeps an unreachable database from turning this into a busy loop.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        // Listening starts before the reload, so a change made while the reload runs still leaves
        // a notice. In the opposite order, a change between the two steps would go unseen.
        if (!(*conn)->exec({"LISTEN pgrst", {}})) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        // A change may have happened while no listener was connected.
        if (auto loaded = reload(**conn); !loaded) std::cerr << loaded.error() << "\n";
        PGconn* raw = (*conn)->raw();
        while (!stopping_ && PQstatus(raw) == CONNECTION_OK) {
            int socket = PQsocket(raw);
            // select overwrites the set, and may overwrite the timeout, so both are built anew on
            // each pass.
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(socket, &readable);
            // 200000 microseconds, a fifth of a second, limits how long an idle wait can delay the
            // stop flag being seen.
            timeval timeout{0, 200000};
            // A timeout returns 0 and carries on to the reads below on purpose: the reload query
            // may already have taken a notice off the socket, and select would not report that
            // one. An error leaves the inner loop, and the outer one reconnects.
            if (select(socket + 1, &readable, nullptr, nullptr, &timeout) < 0) break;
            if (!PQconsumeInput(raw)) break;
            bool changed = false;
            // Drains all waiting notices first, so a burst of schema changes costs one reload.
            // Their payload is not looked at. libpq allocates each notice, and it must be released
            // with PQfreemem.
            while (PGnotify* notice = PQnotifies(raw)) {
                changed = true;
                PQfreemem(notice);
            }
            if (changed) {
                // A failed reload is only logged; readers keep the previous cache until a later
                // reload succeeds.
                if (auto loaded = reload(**conn); !loaded) std::cerr << loaded.error() << "\n";
            }
        }
    }
}

}  // namespace plinthwick::backend
