#pragma once

#include "pg.hpp"
#include "rest_query.hpp"
#include "schema_cache.hpp"

#include <expected>
#include <set>
#include <string>
#include <vector>

namespace plinthwick::backend {

std::string quote_ident(const std::string& name);
std::string qualified_name(const std::string& schema, const std::string& name);
// PostgreSQL array literal of text elements, every element quoted.
std::string array_literal(const std::vector<std::string>& items);

// How a value of the request becomes a statement parameter.
enum class ParamForm { as_is, like_pattern, in_list };
// The parameter text of `value` in `form`: '*' read as '%', or an in-list's
// items as an array literal.
std::expected<std::string, RestError> param_text(ParamForm form, const std::string& value);

// Where a parameter came from: the request value it was made of (null for
// one the statement's shape alone decides) and how.
struct ParamOrigin {
    const void* value = nullptr;
    ParamForm form = ParamForm::as_is;
};

// How rows of `target` relate to a parent row: by a foreign key (column
// pairs), through a junction table (many-to-many), or by a function of the
// parent row (a computed relationship).
struct Relationship {
    const Table* target = nullptr;
    bool to_one = false;
    std::vector<std::pair<std::string, std::string>> pairs;  // parent column, target column
    const Table* junction = nullptr;
    std::vector<std::pair<std::string, std::string>> junction_to_parent;  // junction column, parent column
    std::vector<std::pair<std::string, std::string>> junction_to_target;  // junction column, target column
    const Function* function = nullptr;
};

// Turns a parsed query into SQL over one relation. Every identifier is
// checked against the schema cache and quoted; every value becomes a bound
// parameter, so no input changes the shape of the statement.
class SqlBuilder {
public:
    explicit SqlBuilder(const SchemaCache& cache) : cache_(cache) {}

    // SELECT of the rows (with embeds, filters, order, limit) of `from_sql`,
    // whose rows have the columns of `table`. With count_only the statement
    // yields one row per match and ignores order and paging.
    std::expected<std::string, RestError> select(const Table& table, const std::string& from_sql,
                                                 const QueryParts& parts, bool count_only);
    // WHERE conditions of the root level only (for UPDATE and DELETE).
    std::expected<std::string, RestError> root_conditions(const Table& table, const std::string& alias,
                                                          const QueryParts& parts);

    // A placeholder for `value`, made of the request value at `origin` (if any) in `form`.
    std::string param(std::string value, const void* origin = nullptr, ParamForm form = ParamForm::as_is);
    std::string null_param();
    std::vector<PgParam>& params() { return params_; }
    const std::vector<ParamOrigin>& origins() const { return origins_; }

private:
    // Drops the parameters from the `count`th on, which no SQL kept refers to.
    void forget_params_from(std::size_t count);
    std::expected<std::string, RestError> select_level(const Table& table, const std::string& from_sql,
                                                       const std::string& alias, const std::vector<SelectItem>& items,
                                                       const std::string& path, const QueryParts& parts,
                                                       std::vector<std::string> where, bool count_only);
    std::expected<std::string, RestError> aggregate_expression(const Table& table, const std::string& alias,
                                                               const SelectItem& item);
    std::expected<std::string, RestError> column_expression(const Table& table, const std::string& alias,
                                                            const Field& field);
    std::expected<std::string, RestError> condition_sql(const Table& table, const std::string& alias,
                                                        const Condition& condition,
                                                        const std::map<std::string, std::string>& embed_aliases);
    std::expected<std::string, RestError> logic_sql(const Table& table, const std::string& alias, const LogicNode& node,
                                                    const std::map<std::string, std::string>& embed_aliases);
    std::expected<std::string, RestError> order_sql(const Table& table, const std::string& alias,
                                                    const std::vector<OrderTerm>& terms);
    const Function* computed_field(const Table& table, const std::string& name) const;
    std::expected<Relationship, RestError> relationship(const Table& parent, const std::string& name,
                                                        const std::string& hint);
    // The rows of a relationship for the parent row `parent_alias`: what to
    // select from and the conditions tying them to it.
    std::pair<std::string, std::vector<std::string>> related_rows(const Relationship& related,
                                                                  const std::string& parent_alias,
                                                                  const std::string& alias);

    const SchemaCache& cache_;
    std::vector<PgParam> params_;
    std::vector<ParamOrigin> origins_;  // one per parameter
    std::set<std::string> visited_paths_;
    int aliases_ = 0;
};

std::expected<std::string, RestError> checked_cast(const std::string& type);

}  // namespace plinthwick::backend
