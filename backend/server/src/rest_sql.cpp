/*
 * Writes the SQL of reads and filters from a parsed query and the schema cache. Names go into the
 * text quoted and request values become numbered parameters, each recorded with its origin so that
 * a kept statement can be filled again. select starts at the root and select_level calls itself
 * for every embed, using relationship and related_rows to join the levels and logic_sql and
 * order_sql for their filters and order. The methods share the parameter lists, one alias counter
 * and the set of visited paths, so text and parameters must be added and dropped together.
 */
#include "rest_sql.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace plinthwick::backend {
namespace {

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

// The field names a select list yields for rows of `table`.
std::vector<std::string> output_names(const Table& table, const std::vector<SelectItem>& items) {
    // The names must agree with what the child's SELECT gives, since select_level uses them to
    // pick fields out of a spread row. An embed without children gives no name, just as
    // select_level shows no column for it.
    std::vector<std::string> names;
    for (const auto& item : items) {
        if (item.kind == SelectItem::Kind::star) {
            for (const auto& column : table.columns) names.push_back(column.name);
        } else if (item.kind == SelectItem::Kind::column) {
            names.push_back(item.column_name());
        } else if (!item.spread && !item.children.empty()) {
            names.push_back(item.embed_name());
        }
    }
    return names;
}

// Whether a filter tree tests the embed `name` itself (embed=is.null and
// the like), which makes the embed decide which rows are answered.
bool names_embed(const LogicNode& node, const std::string& name) {
    // A path makes it a test of a JSON field, not of the embed, so only a bare name counts. Trees
    // are searched at every depth, whatever their negation.
    if (const auto* condition = std::get_if<Condition>(&node))
        return condition->field.column == name && condition->field.path.empty();
    const auto& children = std::get<LogicTree>(node).children;
    return std::any_of(children.begin(), children.end(),
                       [&](const LogicNode& child) { return names_embed(child, name); });
}

// "a*b" becomes "a%b". A '%' or '_' already in the value is left alone and keeps its meaning in
// LIKE.
std::string like_pattern(std::string value) {
    std::replace(value.begin(), value.end(), '*', '%');
    return value;
}

}  // namespace

// Brings a raw value into the form its parameter needs. condition_sql does this when a statement
// is built and ReadStatements::statement_of when it is reused, so both must come to the same text.
// Only the list form can fail.
std::expected<std::string, RestError> param_text(ParamForm form, const std::string& value) {
    switch (form) {
        case ParamForm::like_pattern:
            return like_pattern(value);
        case ParamForm::in_list: {
            auto items = parse_in_list(value);
            if (!items) return std::unexpected(items.error());
            return array_literal(*items);
        }
        case ParamForm::as_is:
            break;
    }
    return value;
}

// Doubles inner quotes, so a"b becomes "a""b" and cannot end the identifier early. NUL characters
// are dropped, as PostgreSQL identifiers cannot hold them.
std::string quote_ident(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += "\"\"";
        else if (c != '\0')
            out.push_back(c);
    }
    return out + "\"";
}

// The parts are quoted separately, so a dot inside a name stays part of that name.
std::string qualified_name(const std::string& schema, const std::string& name) {
    return quote_ident(schema) + "." + quote_ident(name);
}

// Writes a PostgreSQL array literal: the items a and b"c give {"a","b\"c"}, and no items give {}.
// Quoting every item keeps commas, braces, empty strings and the word NULL as plain text.
std::string array_literal(const std::vector<std::string>& items) {
    std::string out = "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ",";
        out += "\"";
        for (char c : items[i]) {
            if (c == '"' || c == '\\') out.push_back('\\');
            out.push_back(c);
        }
        out += "\"";
    }
    return out + "}";
}

// Casts name a type by a single identifier (optionally an array of it) or
// one of the few multi-word type names, so a cast can never carry SQL.
std::expected<std::string, RestError> checked_cast(const std::string& type) {
    static const std::set<std::string> multi_word = {"double precision",         "character varying",
                                                     "timestamp with time zone", "timestamp without time zone",
                                                     "time with time zone",      "time without time zone"};
    // One pair of brackets is taken off before the check: "int4[]" passes as int4, while
    // "int4[][]" leaves brackets behind and is refused, as is "numeric(10,2)". The type goes into
    // the SQL unquoted, which is why its characters are limited.
    std::string base = type;
    bool array = base.ends_with("[]");
    if (array) base = base.substr(0, base.size() - 2);
    bool simple = !base.empty() && !std::isdigit(static_cast<unsigned char>(base[0])) &&
                  std::all_of(base.begin(), base.end(),
                              [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    if (!simple && !multi_word.contains(base)) {
        return std::unexpected(pgrst::parse_failure("failed to parse select parameter", "unknown cast type " + type));
    }
    return type;
}

// Returns the placeholder to write into the SQL: with two parameters present, the new one is $3.
// The value is already in its form; the form is recorded so that the next request's raw value can
// be converted alike. A null origin marks a parameter whose value the shape decides.
std::string SqlBuilder::param(std::string value, const void* origin, ParamForm form) {
    params_.emplace_back(std::move(value));
    origins_.push_back({origin, form});
    return "$" + std::to_string(params_.size());
}

// Drops the parameters from the given count on, so their numbers will be handed out again. SQL
// that mentions them must be left out of the statement, and only the newest ones can go, because
// older placeholders keep their numbers.
void SqlBuilder::forget_params_from(std::size_t count) {
    params_.resize(count);
    origins_.resize(count);
}

// Binds SQL NULL, which is not the same as an empty string. The empty origin keeps both lists
// equally long.
std::string SqlBuilder::null_param() {
    params_.emplace_back(std::nullopt);
    origins_.push_back({});
    return "$" + std::to_string(params_.size());
}

// Writes a column, or a function of the row under that name, followed by its JSON path. A stored
// column wins over a function of the same name. The field data->a->>b on t0 becomes
// "t0"."data"->$1::text->>$2::text.
std::expected<std::string, RestError> SqlBuilder::column_expression(const Table& table, const std::string& alias,
                                                                    const Field& field) {
    std::string expression;
    if (table.column(field.column)) {
        expression = quote_ident(alias) + "." + quote_ident(field.column);
    } else if (const Function* computed = computed_field(table, field.column)) {
        // a function of the row, used as one of its columns
        expression = qualified_name(computed->schema, computed->name) + "(" + quote_ident(alias) + ")";
    } else {
        return std::unexpected(pgrst::undefined_column(table.name + "." + field.column));
    }
    for (const auto& step : field.path) {
        expression += step.as_text ? "->>" : "->";
        if (step.is_index) {
            expression += step.key;  // digits of an int, checked by the parser
        } else {
            // The cast tells PostgreSQL to look up a key by text, as the arrow operators also take
            // an integer for array positions. Its origin is the address that write_field records
            // for a filter's path.
            expression += param(step.key, &step.key) + "::text";
        }
    }
    return expression;
}

const Function* SqlBuilder::computed_field(const Table& table, const std::string& name) const {
    for (const Function* function : cache_.row_functions(table)) {
        // Functions that return rows or nothing cannot stand where a single value is expected.
        if (function->name == name && !function->returns_rows && !function->returns_void) return function;
    }
    return nullptr;
}

namespace {

std::string column_list(const std::string& table, const std::vector<std::string>& columns) {
    return table + "(" + join(columns, ", ") + ")";
}

// Pairs a usable relationship with its description, which is only needed when several fit and the
// error has to list them.
struct Candidate {
    pgrst::RelationshipCandidate described;
    Relationship relationship;
};

// A hint may be the key's own name or one of its columns at either end.
bool names_key(const ForeignKey& key, const std::string& hint) {
    auto has = [&](const std::vector<std::string>& columns) {
        return std::find(columns.begin(), columns.end(), hint) != columns.end();
    };
    return key.name == hint || has(key.from_columns) || has(key.to_columns);
}

// The order of the columns does not matter, and the key may hold more than the ones asked for.
bool contains_all(const std::vector<std::string>& key, const std::vector<std::string>& columns) {
    return std::all_of(columns.begin(), columns.end(),
                       [&](const std::string& c) { return std::find(key.begin(), key.end(), c) != key.end(); });
}

}  // namespace

// Finds the one way from the parent to the relation called name. A name can be the related table,
// a foreign key, the column of a single-column key, or the table at the far side of a junction. No
// match and more than one match are both errors, so the choice is left to the client, who can
// narrow it with a hint.
std::expected<Relationship, RestError> SqlBuilder::relationship(const Table& parent, const std::string& name,
                                                                const std::string& hint) {
    // A function of the parent row returning rows is the relationship its
    // author defined: it is taken before any foreign key.
    for (const Function* function : cache_.row_functions(parent)) {
        // A hint speaks of keys or junctions, so with one given the functions are passed over.
        if (function->name != name || !function->row_result || !hint.empty()) continue;
        const Table* target = cache_.table(function->row_result->first, function->row_result->second);
        if (!target) continue;
        // No column pairs are set, because the function receives the parent row itself.
        Relationship found{target, function->one_row};
        found.function = function;
        return found;
    }
    std::vector<Candidate> candidates;
    auto fits = [&](const ForeignKey& key) { return hint.empty() || names_key(key, hint); };
    const auto& keys = cache_.foreign_keys();
    for (const auto& key : keys) {
        bool from_parent = key.from_schema == parent.schema && key.from_table == parent.name;
        bool to_parent = key.to_schema == parent.schema && key.to_table == parent.name;
        // Only a key of a single column can be named by it, as in director_id for
        // films(director_id).
        bool by_column = key.from_columns.size() == 1 && key.from_columns[0] == name;
        // A table referencing itself has one key in two directions: named by
        // the table it gives the rows that point here (the children), named by
        // its column or its name the row this one points to (the parent).
        bool self = from_parent && to_parent;
        // With employees.manager_id pointing to employees, the name "employees" is kept from
        // matching here and gives the reports further down, while "manager_id" matches here and
        // gives the manager.
        bool by_table_to_parent = key.to_table == name && !self;
        if (from_parent && (by_table_to_parent || key.name == name || by_column) && fits(key)) {
            const Table* target = cache_.table(key.to_schema, key.to_table);
            // A key can lead to a table the cache does not hold; such a key is passed over.
            if (!target) continue;
            // The side holding the key sees at most one row, so this is to-one even when many
            // parents share it. Uniqueness on the parent's side changes only the word in the
            // description.
            Relationship found{target, true};
            for (std::size_t i = 0; i < key.from_columns.size(); ++i)
                found.pairs.emplace_back(key.from_columns[i], key.to_columns[i]);
            bool one = parent.is_unique(key.from_columns);
            candidates.push_back({{one ? "one-to-one" : "many-to-one",
                                   key.name + " using " + column_list(parent.name, key.from_columns) + " and " +
                                       column_list(target->name, key.to_columns),
                                   key.name},
                                  found});
        }
        if (to_parent && (key.from_table == name || (key.name == name && !self)) && fits(key)) {
            const Table* target = cache_.table(key.from_schema, key.from_table);
            if (!target) continue;
            // Seen from the referenced side there may be many rows, unless the key columns are
            // unique in the table holding them.
            bool one = target->is_unique(key.from_columns);
            Relationship found{target, one};
            for (std::size_t i = 0; i < key.to_columns.size(); ++i)
                found.pairs.emplace_back(key.to_columns[i], key.from_columns[i]);
            candidates.push_back({{one ? "one-to-one" : "one-to-many",
                                   key.name + " using " + column_list(parent.name, key.to_columns) + " and " +
                                       column_list(target->name, key.from_columns),
                                   key.name},
                                  found});
        }
        // Many-to-many: a junction whose primary key holds a key to the
        // parent and a key to the table named.
        if (to_parent && key.from_table != name) {
            const Table* junction = cache_.table(key.from_schema, key.from_table);
            // most tables pointing here hold the key outside their primary key: no junction
            if (!junction || junction == &parent || !contains_all(junction->primary_key, key.from_columns)) continue;
            // Looks for the junction's second key. With roles(film_id, actor_id) as primary key,
            // films reach actors through film_id here and actor_id there. Keys are compared by
            // address, so two keys of one junction to the same table still count as different
            // ones.
            for (const auto& other : keys) {
                if (&other == &key || other.from_schema != key.from_schema || other.from_table != key.from_table ||
                    other.to_table != name)
                    continue;
                const Table* target = cache_.table(other.to_schema, other.to_table);
                if (!target || target == junction) continue;
                if (!contains_all(junction->primary_key, other.from_columns)) continue;
                // For a junction the hint may be its table or either of its two keys, but not a
                // column.
                if (!hint.empty() && hint != junction->name && hint != key.name && hint != other.name) continue;
                Relationship found{target, false};
                found.junction = junction;
                for (std::size_t i = 0; i < key.from_columns.size(); ++i)
                    found.junction_to_parent.emplace_back(key.from_columns[i], key.to_columns[i]);
                for (std::size_t i = 0; i < other.from_columns.size(); ++i)
                    found.junction_to_target.emplace_back(other.from_columns[i], other.to_columns[i]);
                candidates.push_back({{"many-to-many",
                                       junction->name + " using " + key.name + column_list("", key.from_columns) +
                                           " and " + other.name + column_list("", other.from_columns),
                                       junction->name},
                                      found});
            }
        }
    }
    if (candidates.empty()) {
        return std::unexpected(pgrst::no_relationship(parent.schema, parent.name, name, hint));
    }
    if (candidates.size() > 1) {
        std::vector<pgrst::RelationshipCandidate> described;
        for (const auto& candidate : candidates) described.push_back(candidate.described);
        return std::unexpected(pgrst::ambiguous_relationship(parent.name, name, described));
    }
    return candidates.front().relationship;
}

// Returns what to select from and the conditions that tie it to the parent row. The caller must
// give that source the same alias it passes here. For a pair director_id and id the condition is
// "e1"."id" = "t0"."director_id".
std::pair<std::string, std::vector<std::string>> SqlBuilder::related_rows(const Relationship& related,
                                                                          const std::string& parent_alias,
                                                                          const std::string& alias) {
    auto column = [](const std::string& table_alias, const std::string& name) {
        return quote_ident(table_alias) + "." + quote_ident(name);
    };
    // The call takes the whole parent row, so there is nothing left to compare. It needs a place
    // in the query where the parent's alias is visible.
    if (related.function) {
        return {
            qualified_name(related.function->schema, related.function->name) + "(" + quote_ident(parent_alias) + ")",
            {}};
    }
    std::string from = qualified_name(related.target->schema, related.target->name);
    std::vector<std::string> conditions;
    if (related.junction) {
        // The counter is shared by junction, embed and order aliases, so nested levels of one
        // statement do not reuse a name.
        std::string through = "j" + std::to_string(++aliases_);
        std::vector<std::string> on;
        for (const auto& [junction_column, parent_column] : related.junction_to_parent)
            on.push_back(column(through, junction_column) + " = " + column(parent_alias, parent_column));
        for (const auto& [junction_column, target_column] : related.junction_to_target)
            on.push_back(column(through, junction_column) + " = " + column(alias, target_column));
        // EXISTS keeps each target row single, even when several junction rows lead to it, and
        // leaves the target as the only source in FROM.
        conditions.push_back("EXISTS (SELECT 1 FROM " +
                             qualified_name(related.junction->schema, related.junction->name) + " AS " +
                             quote_ident(through) + " WHERE " + join(on, " AND ") + ")");
        return {from, conditions};
    }
    for (const auto& [parent_column, target_column] : related.pairs)
        conditions.push_back(column(alias, target_column) + " = " + column(parent_alias, parent_column));
    return {from, conditions};
}

// Turns one condition into SQL, negation included. Names of embeds are looked up first, so an
// embed hides a column of the same name unless the condition has a JSON path.
std::expected<std::string, RestError> SqlBuilder::condition_sql(
    const Table& table, const std::string& alias, const Condition& condition,
    const std::map<std::string, std::string>& embed_aliases) {
    // NOT keeps SQL's three-valued logic: for a NULL column, NOT (x = 5) is still NULL and the row
    // is not matched.
    auto wrap = [&](std::string sql) { return condition.negated ? "NOT (" + sql + ")" : sql; };
    auto embed = embed_aliases.find(condition.field.column);
    if (embed != embed_aliases.end() && condition.field.path.empty()) {
        if (condition.op->kind != OperatorKind::is || (condition.value != "null" && condition.value != "not_null")) {
            return std::unexpected(pgrst::embed_filter_refused());
        }
        bool is_null = condition.value == "null";
        // The body of an embed that is not spread is NULL when it found no rows, either from the
        // left join or from json_agg over nothing. Testing the body is therefore a test for
        // related rows.
        return wrap(quote_ident(embed->second) + ".body IS " + (is_null ? "NULL" : "NOT NULL"));
    }
    auto expression = column_expression(table, alias, condition.field);
    if (!expression) return std::unexpected(expression.error());
    const FilterOperator& op = *condition.op;
    const std::string& value = condition.value;
    switch (op.kind) {
        case OperatorKind::is: {
            // IS takes a keyword and not a parameter, so only words from this table reach the SQL,
            // never the client's text. write_condition puts the value itself into the key for the
            // same reason.
            static const std::map<std::string, std::string> words = {{"null", "NULL"},
                                                                     {"not_null", "NOT NULL"},
                                                                     {"true", "TRUE"},
                                                                     {"false", "FALSE"},
                                                                     {"unknown", "UNKNOWN"}};
            std::string lower = value;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            auto word = words.find(lower);
            if (word == words.end())
                return std::unexpected(pgrst::parse_failure("failed to parse filter (is." + value + ")",
                                                            "is takes null, not_null, true, false or unknown"));
            return wrap(*expression + " IS " + word->second);
        }
        case OperatorKind::distinct:
            return wrap(*expression + " " + std::string(op.sql) + " " + param(value, &value));
        case OperatorKind::in_list: {
            auto items = parse_in_list(value);
            if (!items) return std::unexpected(items.error());
            // Negated, this becomes NOT (FALSE) and matches every row, including those where the
            // column is NULL.
            if (items->empty()) return wrap("FALSE");
            // The whole list is one array parameter, so (1,2) is bound as {"1","2"} and the SQL
            // stays the same for lists of other lengths.
            return wrap(*expression + " " + std::string(op.sql) + "(" +
                        param(array_literal(*items), &value, ParamForm::in_list) + ")");
        }
        case OperatorKind::text_search: {
            std::string function(op.sql);
            // The modifier names the text search configuration and has no origin, since the
            // shape's key already holds it. Whichever param call runs first, each returns its own
            // number, so the text matches the list in either order.
            std::string query = condition.modifier.empty() ? function + "(" + param(value, &value) + ")"
                                                           : function + "(" + param(condition.modifier) +
                                                                 "::regconfig, " + param(value, &value) + ")";
            return wrap(*expression + " @@ " + query);
        }
        case OperatorKind::comparison:
        case OperatorKind::pattern:
            break;
    }
    ParamForm form = op.kind == OperatorKind::pattern ? ParamForm::like_pattern : ParamForm::as_is;
    // Neither of the two forms possible here can fail in param_text, so the result is taken
    // without a check. The origin passed below is still the raw value, which is what the shape
    // records.
    std::string operand = *param_text(form, value);
    // The client sends the operand as an array literal: {a*,b*} for a pattern is bound as {a%,b%}
    // and each element is compared on its own.
    if (condition.modifier == "any" || condition.modifier == "all") {
        std::string quantifier = condition.modifier == "any" ? "ANY" : "ALL";
        return wrap(*expression + " " + std::string(op.sql) + " " + quantifier + "(" + param(operand, &value, form) +
                    ")");
    }
    return wrap(*expression + " " + std::string(op.sql) + " " + param(operand, &value, form));
}

// Turns a filter tree into SQL by recursion and stops at the first child that fails. Each child
// gets its own parentheses, so mixed AND and OR cannot regroup: a negated or of a and b becomes
// NOT ((a) OR (b)).
std::expected<std::string, RestError> SqlBuilder::logic_sql(const Table& table, const std::string& alias,
                                                            const LogicNode& node,
                                                            const std::map<std::string, std::string>& embed_aliases) {
    if (const auto* condition = std::get_if<Condition>(&node))
        return condition_sql(table, alias, *condition, embed_aliases);
    const auto& tree = std::get<LogicTree>(node);
    std::vector<std::string> parts;
    for (const auto& child : tree.children) {
        auto sql = logic_sql(table, alias, child, embed_aliases);
        if (!sql) return sql;
        parts.push_back("(" + *sql + ")");
    }
    // An empty tree takes the value that changes nothing around it: TRUE for and, FALSE for or.
    std::string combined =
        parts.empty() ? (tree.is_and ? "TRUE" : "FALSE") : join(parts, tree.is_and ? " AND " : " OR ");
    return tree.negated ? "NOT (" + combined + ")" : "(" + combined + ")";
}

// Builds the terms after ORDER BY. A term may sort by a column of a related table, whether or not
// that table is embedded, because it gets a subquery of its own.
std::expected<std::string, RestError> SqlBuilder::order_sql(const Table& table, const std::string& alias,
                                                            const std::vector<OrderTerm>& terms) {
    std::vector<std::string> parts;
    for (const auto& term : terms) {
        std::string expression;
        if (term.relation.empty()) {
            auto column = column_expression(table, alias, term.field);
            if (!column) return std::unexpected(column.error());
            expression = *column;
        } else {
            auto related = relationship(table, term.relation, "");
            if (!related) return std::unexpected(related.error());
            // Sorting needs one value for each row, which a relationship to many rows cannot give.
            if (!related->to_one) {
                return std::unexpected(pgrst::related_order_impossible(table.name, term.relation));
            }
            std::string inner_alias = "o" + std::to_string(++aliases_);
            auto column = column_expression(*related->target, inner_alias, term.field);
            if (!column) return std::unexpected(column.error());
            auto [from, on] = related_rows(*related, alias, inner_alias);
            // LIMIT 1 holds the subquery to a single row, as PostgreSQL fails on a scalar subquery
            // that returns more. A function relationship has no conditions and so no WHERE.
            expression = "(SELECT " + *column + " FROM " + from + " AS " + quote_ident(inner_alias) +
                         (on.empty() ? "" : " WHERE " + join(on, " AND ")) + " LIMIT 1)";
        }
        expression += term.descending ? " DESC" : " ASC";
        // With nothing asked for, PostgreSQL decides: NULLs come last in ascending and first in
        // descending order.
        if (term.nulls_first) expression += *term.nulls_first ? " NULLS FIRST" : " NULLS LAST";
        parts.push_back(expression);
    }
    return join(parts, ", ");
}

// Builds an aggregate over a column, or count(*) where no column is given. The aggregate's own
// cast applies to each input, as in sum(("t0"."amount")::int4); the item's other cast is added by
// select_level around the finished result.
std::expected<std::string, RestError> SqlBuilder::aggregate_expression(const Table& table, const std::string& alias,
                                                                       const SelectItem& item) {
    if (item.field.column.empty()) return std::string("count(*)");
    auto expression = column_expression(table, alias, item.field);
    if (!expression) return expression;
    std::string input = *expression;
    if (!item.aggregate_cast.empty()) {
        auto type = checked_cast(item.aggregate_cast);
        if (!type) return std::unexpected(type.error());
        input = "(" + input + ")::" + *type;
    }
    return item.aggregate + "(" + input + ")";  // the name is one of a fixed list
}

// Builds the SELECT of one level and, through itself, of the embeds below it. The path is the
// dotted chain of embed names, "" for the root and "films.actors" two levels down, and finds the
// level's modifiers. The where list arrives with the conditions that tie the level to its parent.
// Embeds are handled before filters, because a filter may test the body of an embed and needs its
// alias.
std::expected<std::string, RestError> SqlBuilder::select_level(const Table& table, const std::string& from_sql,
                                                               const std::string& alias,
                                                               const std::vector<SelectItem>& items,
                                                               const std::string& path, const QueryParts& parts,
                                                               std::vector<std::string> where, bool count_only) {
    // With an aggregate at this level the rows are grouped by every other
    // value shown; those are named by position, and JSON values are shown as
    // jsonb, which can be compared.
    bool aggregating = std::any_of(items.begin(), items.end(), [](const SelectItem& item) {
        return item.kind == SelectItem::Kind::column && !item.aggregate.empty();
    });
    std::vector<std::string> columns;
    std::vector<std::string> grouped;
    // Positions start at 1, so the third column shown is grouped as "3". This holds only while
    // every entry is exactly one column, which is why a star is spelled out when aggregating.
    auto show = [&](const std::string& expression, bool group) {
        columns.push_back(expression);
        if (group) grouped.push_back(std::to_string(columns.size()));
    };
    auto comparable = [&](const std::string& json) { return aggregating ? "(" + json + ")::jsonb" : json; };
    // A count of rows shows nothing: what only shows is still built (so the
    // request fails as it would without the count) but left out, with the
    // parameters it took.
    bool bare_count = count_only && !aggregating;
    auto modifiers = parts.modifiers.find(path);
    // An embed matters to the set of rows when it is inner or when a filter at this level tests it
    // by name.
    auto decides_rows = [&](const SelectItem& embed) {
        if (embed.inner) return true;
        if (modifiers == parts.modifiers.end()) return false;
        const auto& filters = modifiers->second.filters;
        return std::any_of(filters.begin(), filters.end(),
                           [&](const LogicNode& filter) { return names_embed(filter, embed.embed_name()); });
    };
    std::vector<std::string> joins;
    std::map<std::string, std::string> embed_aliases;
    for (const auto& item : items) {
        // Marks where this item's parameters begin, so that they can be taken back if its SQL is
        // left out.
        std::size_t params_before = params_.size();
        switch (item.kind) {
            case SelectItem::Kind::star:
                if (!aggregating) {
                    show(quote_ident(alias) + ".*", false);
                } else {
                    for (const auto& column : table.columns)
                        show(quote_ident(alias) + "." + quote_ident(column.name) + " AS " + quote_ident(column.name),
                             true);
                }
                break;
            case SelectItem::Kind::column: {
                auto expression = item.aggregate.empty() ? column_expression(table, alias, item.field)
                                                         : aggregate_expression(table, alias, item);
                if (!expression) return std::unexpected(expression.error());
                std::string output = *expression;
                if (!item.cast.empty()) {
                    auto type = checked_cast(item.cast);
                    if (!type) return std::unexpected(type.error());
                    output = "(" + output + ")::" + *type;
                }
                show(output + " AS " + quote_ident(item.column_name()), item.aggregate.empty());
                // The text stays in columns with placeholders that no longer exist, which is
                // harmless only because a bare count selects 1 instead.
                if (bare_count) forget_params_from(params_before);
                break;
            }
            case SelectItem::Kind::embed: {
                auto related = relationship(table, item.relation, item.hint);
                if (!related) return std::unexpected(related.error());
                std::string child_alias = "e" + std::to_string(++aliases_);
                // The conditions in on refer to the parent's alias and go into the child's WHERE,
                // so the limit, order and aggregates of the child apply for each parent row.
                auto [child_from, on] = related_rows(*related, alias, child_alias);
                std::string child_path = path.empty() ? item.embed_name() : path + "." + item.embed_name();
                auto child = select_level(*related->target, child_from, child_alias, item.children, child_path, parts,
                                          on, false);
                if (!child) return child;
                auto names = output_names(*related->target, item.children);
                std::string body_sql;
                if (item.spread && !related->to_one) {
                    // a spread of many rows: each field becomes the list of its values
                    std::vector<std::string> fields;
                    // The rows {"a":1} and {"a":2} become {"a":[1,2]}. The name is cast to text
                    // because json_build_object accepts arguments of any type and gives PostgreSQL
                    // no type for the parameter.
                    for (const auto& name : names)
                        fields.push_back(param(name) + "::text, coalesce(json_agg(_x." + quote_ident(name) +
                                         "), '[]'::json)");
                    body_sql = "json_build_object(" + join(fields, ", ") + ")";
                } else {
                    // json_agg over no rows gives NULL and not an empty array; filters rely on
                    // that, and the shown value is corrected below.
                    body_sql = related->to_one ? "row_to_json(_x)" : "json_agg(_x)";
                }
                // An embed neither inner nor filtered on yields one row per
                // row (at most one to-one row, or one aggregate): it cannot
                // change a count, which then does without its join.
                if (bare_count && !decides_rows(item)) {
                    // Everything since the mark belongs to this embed alone. Its path has been
                    // visited all the same, so select still accepts modifiers given for it.
                    forget_params_from(params_before);
                    break;
                }
                // LATERAL lets the subquery use the parent's alias, and LEFT with ON TRUE keeps
                // parent rows for which it finds nothing.
                joins.push_back("LEFT JOIN LATERAL (SELECT " + body_sql + " AS body FROM (" + *child + ") AS _x) AS " +
                                quote_ident(child_alias) + " ON TRUE");
                std::string body = quote_ident(child_alias) + ".body";
                // The join above stays in the statement and keeps its parameters; only those added
                // from here on, for showing fields, may be dropped for a bare count.
                std::size_t shown_params_before = params_.size();
                if (item.children.empty()) {
                    // an empty embed only filters (with !inner or is.null) and is not shown
                } else if (item.spread) {
                    // the embedded row's fields become fields of this row
                    for (const auto& name : names)
                        show(comparable(body + " -> " + param(name) + "::text") + " AS " + quote_ident(name), true);
                } else {
                    std::string shown = related->to_one ? body : "coalesce(" + body + ", '[]'::json)";
                    show(comparable(shown) + " AS " + quote_ident(item.embed_name()), true);
                }
                if (bare_count) forget_params_from(shown_params_before);
                // Where the body is NULL for lack of related rows, this removes the parent row
                // that the left join had kept.
                if (item.inner) where.push_back(body + " IS NOT NULL");
                // Filters of this level are written after the loop and find the embed's body
                // through this entry.
                embed_aliases[item.embed_name()] = child_alias;
                break;
            }
        }
    }
    // A level that names no columns answers rows with no fields ({}), which
    // PostgreSQL's zero-column SELECT gives as it is.

    visited_paths_.insert(path);
    if (modifiers != parts.modifiers.end()) {
        for (const auto& filter : modifiers->second.filters) {
            auto sql = logic_sql(table, alias, filter, embed_aliases);
            if (!sql) return sql;
            where.push_back(*sql);
        }
    }
    // a count of groups needs the grouped values
    std::string sql = "SELECT " + (bare_count ? std::string("1") : join(columns, ", ")) + " FROM " + from_sql + " AS " +
                      quote_ident(alias);
    for (const auto& lateral : joins) sql += " " + lateral;
    if (!where.empty()) sql += " WHERE " + join(where, " AND ");
    // With nothing but aggregates there is nothing to group by, and PostgreSQL answers one row for
    // the whole set.
    if (aggregating && !grouped.empty()) sql += " GROUP BY " + join(grouped, ", ");
    // A count covers all matching rows and not one page, so order, limit and offset are left out.
    if (modifiers != parts.modifiers.end() && !count_only) {
        const auto& level = modifiers->second;
        if (!level.order.empty()) {
            auto order = order_sql(table, alias, level.order);
            if (!order) return order;
            sql += " ORDER BY " + *order;
        }
        // The origin is the address of the number inside the query parts, the same one
        // write_paging records, so a kept statement can take another page.
        if (level.limit) sql += " LIMIT " + param(std::to_string(*level.limit), &*level.limit) + "::bigint";
        if (level.offset) sql += " OFFSET " + param(std::to_string(*level.offset), &*level.offset) + "::bigint";
    }
    return sql;
}

std::expected<std::string, RestError> SqlBuilder::select(const Table& table, const std::string& from_sql,
                                                         const QueryParts& parts, bool count_only) {
    // Only the select list is copied; filters and bounds keep their addresses in parts. Origins
    // that point to path keys in the copy match no value of a shape, because write_field writes
    // those keys into the shape as text.
    std::vector<SelectItem> items = parts.select;
    // A missing select means every column, while a select that was given but is empty stays empty.
    if (!parts.has_select) items.push_back({SelectItem::Kind::star});
    auto sql = select_level(table, from_sql, "t0", items, "", parts, {}, count_only);
    if (!sql) return sql;
    // A filter or modifier for an embed the select does not name would
    // otherwise be dropped silently and widen the answer.
    for (const auto& [path, modifiers] : parts.modifiers) {
        // select_level notes every path it builds. An order for actors in a query that does not
        // select actors is found here as a path nobody visited.
        if (!visited_paths_.contains(path)) {
            return std::unexpected(pgrst::not_an_embed(path));
        }
    }
    return sql;
}

// Joins the root's filters for use after a WHERE, giving TRUE when there are none so that the
// clause stays valid. Modifiers of embeds, order and paging play no part.
std::expected<std::string, RestError> SqlBuilder::root_conditions(const Table& table, const std::string& alias,
                                                                  const QueryParts& parts) {
    std::vector<std::string> where;
    auto root = parts.modifiers.find("");
    if (root != parts.modifiers.end()) {
        for (const auto& filter : root->second.filters) {
            // Without embed aliases, a filter on an embed's name is looked up as a column like any
            // other.
            auto sql = logic_sql(table, alias, filter, {});
            if (!sql) return sql;
            where.push_back(*sql);
        }
    }
    return where.empty() ? std::string("TRUE") : join(where, " AND ");
}

}  // namespace plinthwick::backend
