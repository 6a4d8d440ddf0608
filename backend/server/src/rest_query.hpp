#pragma once

#include "error_catalogue.hpp"
#include "rest_operators.hpp"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace plinthwick::backend {

// The query grammar postgrest-js writes, parsed into a tree. Nothing here is
// SQL yet: identifiers are checked against the schema and values bound as
// parameters when the tree is turned into a statement.

struct JsonStep {
    std::string key;
    bool as_text = false;  // ->> rather than ->
    bool is_index = false;
};

struct Field {
    std::string column;
    std::vector<JsonStep> path;
    std::string output_name() const { return path.empty() ? column : path.back().key; }
};

struct SelectItem {
    enum class Kind { star, column, embed } kind = Kind::column;
    std::string alias;
    Field field;       // no column for count()
    std::string cast;  // of the value shown (of an aggregate: of its result)
    // aggregates: sum, avg, max, min or count, over the field cast to aggregate_cast
    std::string aggregate;
    std::string aggregate_cast;
    bool embedded_count = false;  // rel(count): the older count of an embed, always allowed
    // embeds
    std::string relation;
    std::string hint;
    bool inner = false;
    bool spread = false;
    std::vector<SelectItem> children;

    std::string embed_name() const { return alias.empty() ? relation : alias; }
    // the key of a column item in the answer
    std::string column_name() const {
        if (!alias.empty()) return alias;
        return aggregate.empty() ? field.output_name() : aggregate;
    }
};

// Whether a select list uses aggregate functions, at any level.
bool uses_aggregates(const std::vector<SelectItem>& items);

struct Condition {
    Field field;
    bool negated = false;
    const FilterOperator* op = nullptr;  // never null once parsed
    std::string modifier;                // any/all, or the text-search configuration
    std::string value;
};

struct LogicTree;
using LogicNode = std::variant<Condition, LogicTree>;
struct LogicTree {
    bool is_and = true;
    bool negated = false;
    std::vector<LogicNode> children;
};

struct OrderTerm {
    std::string relation;  // a to-one embed, or empty
    Field field;
    bool descending = false;
    std::optional<bool> nulls_first;
};

// Filters and modifiers of the root ("" path) or of one embed ("a.b").
struct Modifiers {
    std::vector<LogicNode> filters;
    std::vector<OrderTerm> order;
    std::optional<long> limit;
    std::optional<long> offset;
};

struct QueryParts {
    std::vector<SelectItem> select;
    bool has_select = false;
    std::map<std::string, Modifiers> modifiers;
    std::vector<std::string> columns;                           // ?columns=
    std::vector<std::string> on_conflict;                       // ?on_conflict=
    std::vector<std::pair<std::string, std::string>> rpc_args;  // for GET rpc: keys claimed as arguments
};

std::expected<std::vector<SelectItem>, RestError> parse_select(const std::string& text);
std::expected<Condition, RestError> parse_filter(const std::string& key_field, const std::string& value);
std::expected<LogicTree, RestError> parse_logic(const std::string& text, bool is_and, bool negated);
std::expected<std::vector<OrderTerm>, RestError> parse_order(const std::string& text);
std::expected<Field, RestError> parse_field(const std::string& text);
std::expected<std::vector<std::string>, RestError> parse_in_list(const std::string& value);
std::expected<std::vector<std::string>, RestError> parse_column_list(const std::string& text);

// Splits a whole query string. `is_rpc_arg` claims keys that are function
// arguments (GET rpc) before they are read as filters.
std::expected<QueryParts, RestError> parse_query_parts(const std::vector<std::pair<std::string, std::string>>& query,
                                                       const std::function<bool(const std::string&)>& is_rpc_arg);

}  // namespace plinthwick::backend
