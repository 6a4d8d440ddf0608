#pragma once

#include "pg.hpp"

#include <common/json.hpp>

#include <atomic>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plinthwick::backend {

struct Column {
    std::string name;
    std::string type;  // format_type() text, safe to splice into SQL as a cast
    bool is_array = false;
};

struct Table {
    std::string schema;
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> primary_key;
    std::vector<std::vector<std::string>> unique_keys;  // primary key included

    const Column* column(const std::string& column_name) const;
    bool is_unique(std::vector<std::string> columns) const;
};

struct ForeignKey {
    std::string name;
    std::string from_schema, from_table;
    std::vector<std::string> from_columns;
    std::string to_schema, to_table;
    std::vector<std::string> to_columns;
};

struct FunctionArg {
    std::string name;
    std::string type;
    bool has_default = false;
    bool is_array = false;
};

struct Function {
    std::string schema;
    std::string name;
    std::vector<FunctionArg> args;
    std::string return_type;
    bool returns_set = false;
    bool returns_rows = false;  // composite, record or table: rows with columns
    bool returns_void = false;
    std::vector<Column> result_columns;  // of a function returning rows
    // (schema, relation) of the one row argument of a computed field or
    // relationship, and of the relation whose rows it returns
    std::optional<std::pair<std::string, std::string>> row_argument;
    std::optional<std::pair<std::string, std::string>> row_result;
    bool one_row = false;  // not a set, or a set declared ROWS 1
};

class SchemaCache {
public:
    static std::expected<std::shared_ptr<const SchemaCache>, std::string> load(PgConnection& conn,
                                                                               const std::vector<std::string>& schemas);

    const Table* table(const std::string& schema, const std::string& name) const;
    std::vector<const Function*> functions(const std::string& schema, const std::string& name) const;
    const std::vector<ForeignKey>& foreign_keys() const { return foreign_keys_; }
    // Functions of one row of `table` (computed fields and relationships).
    const std::vector<const Function*>& row_functions(const Table& table) const;
    // The served table or view whose name is nearest to `name`, if any is near.
    std::optional<std::string> nearest_table(const std::string& schema, const std::string& name) const;
    bool exposes(const std::string& schema) const;
    // The schema of a request that names none: the first one served.
    const std::string& default_schema() const { return schemas_.front(); }

private:
    std::vector<std::string> schemas_;
    std::map<std::pair<std::string, std::string>, Table> tables_;
    std::multimap<std::pair<std::string, std::string>, Function> functions_;
    // functions of one row, by the (schema, relation) of that row; looked up per embed
    std::map<std::pair<std::string, std::string>, std::vector<const Function*>> row_functions_;
    std::vector<ForeignKey> foreign_keys_;
};

// The foreign keys among served relations, views included (exposed for tests).
std::vector<ForeignKey> served_foreign_keys(const std::vector<ForeignKey>& keys, const Json& view_columns,
                                            const SchemaCache& cache);

// Holds the current cache and reloads it when the database announces a
// schema change (NOTIFY pgrst, 'reload schema'), so migrations are picked up
// without a restart.
class SchemaCacheHolder {
public:
    SchemaCacheHolder(std::string conninfo, std::vector<std::string> schemas);
    ~SchemaCacheHolder();

    std::expected<void, std::string> start();
    std::shared_ptr<const SchemaCache> current() const { return std::atomic_load(&cache_); }

private:
    void listen_loop();
    std::expected<void, std::string> reload(PgConnection& conn);

    std::string conninfo_;
    std::vector<std::string> schemas_;
    std::shared_ptr<const SchemaCache> cache_;
    std::atomic<bool> stopping_{false};
    std::thread listener_;
};

}  // namespace plinthwick::backend
