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

std::string like_pattern(std::string value) {
    std::replace(value.begin(), value.end(), '*', '%');
    return value;
}

// The field names a select list yields for rows of `table`.
std::vector<std::string> output_names(const Table& table, const std::vector<SelectItem>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) {
        if (item.kind == SelectItem::Kind::star) {
            for (const auto& column : table.columns) names.push_back(column.name);
        } else if (item.kind == SelectItem::Kind::column) {
            names.push_back(item.alias.empty() ? item.field.output_name() : item.alias);
        } else if (!item.spread && !item.children.empty()) {
            names.push_back(item.embed_name());
        }
    }
    return names;
}

}  // namespace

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

std::string qualified_name(const std::string& schema, const std::string& name) {
    return quote_ident(schema) + "." + quote_ident(name);
}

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

std::string SqlBuilder::param(std::string value) {
    params_.emplace_back(std::move(value));
    return "$" + std::to_string(params_.size());
}

std::string SqlBuilder::null_param() {
    params_.emplace_back(std::nullopt);
    return "$" + std::to_string(params_.size());
}

std::expected<std::string, RestError> SqlBuilder::column_expression(const Table& table, const std::string& alias,
                                                                    const Field& field) {
    if (!table.column(field.column)) return std::unexpected(pgrst::undefined_column(table.name + "." + field.column));
    std::string expression = quote_ident(alias) + "." + quote_ident(field.column);
    for (const auto& step : field.path) {
        expression += step.as_text ? "->>" : "->";
        if (step.is_index) {
            expression += step.key;  // digits of an int, checked by the parser
        } else {
            expression += param(step.key) + "::text";
        }
    }
    return expression;
}

std::expected<Relationship, RestError> SqlBuilder::relationship(const Table& parent, const std::string& name,
                                                                const std::string& hint) {
    struct Candidate {
        const ForeignKey* key;
        Relationship relationship;
    };
    std::vector<Candidate> candidates;
    auto matches_hint = [&](const ForeignKey& key) {
        if (hint.empty()) return true;
        if (key.name == hint) return true;
        auto has = [&](const std::vector<std::string>& columns) {
            return std::find(columns.begin(), columns.end(), hint) != columns.end();
        };
        return has(key.from_columns) || has(key.to_columns);
    };
    for (const auto& key : cache_.foreign_keys()) {
        bool from_parent = key.from_schema == parent.schema && key.from_table == parent.name;
        bool to_parent = key.to_schema == parent.schema && key.to_table == parent.name;
        bool by_column = key.from_columns.size() == 1 && key.from_columns[0] == name;
        // A table referencing itself has one key in two directions: named by
        // the table it gives the rows that point here (the children), named by
        // its column or its name the row this one points to (the parent).
        bool self = from_parent && to_parent;
        bool by_table_to_parent = key.to_table == name && !self;
        if (from_parent && (by_table_to_parent || key.name == name || by_column) && matches_hint(key)) {
            const Table* target = cache_.table(key.to_schema, key.to_table);
            if (!target) continue;
            Relationship found{target, true, {}};
            for (std::size_t i = 0; i < key.from_columns.size(); ++i)
                found.pairs.emplace_back(key.from_columns[i], key.to_columns[i]);
            candidates.push_back({&key, found});
        }
        if (to_parent && (key.from_table == name || (key.name == name && !self)) && matches_hint(key)) {
            const Table* target = cache_.table(key.from_schema, key.from_table);
            if (!target) continue;
            Relationship found{target, target->is_unique(key.from_columns), {}};
            for (std::size_t i = 0; i < key.to_columns.size(); ++i)
                found.pairs.emplace_back(key.to_columns[i], key.from_columns[i]);
            candidates.push_back({&key, found});
        }
    }
    if (candidates.empty()) {
        return std::unexpected(pgrst::no_relationship(parent.schema, parent.name, name, hint));
    }
    if (candidates.size() > 1) {
        std::vector<std::string> names;
        for (const auto& candidate : candidates) names.push_back(candidate.key->name);
        return std::unexpected(pgrst::ambiguous_relationship(parent.name, name, names));
    }
    return candidates.front().relationship;
}

std::expected<std::string, RestError> SqlBuilder::condition_sql(
    const Table& table, const std::string& alias, const Condition& condition,
    const std::map<std::string, std::string>& embed_aliases) {
    auto wrap = [&](std::string sql) { return condition.negated ? "NOT (" + sql + ")" : sql; };
    auto embed = embed_aliases.find(condition.field.column);
    if (embed != embed_aliases.end() && condition.field.path.empty()) {
        if (condition.op->kind != OperatorKind::is || (condition.value != "null" && condition.value != "not_null")) {
            return std::unexpected(pgrst::embed_filter_refused());
        }
        bool is_null = condition.value == "null";
        return wrap(quote_ident(embed->second) + ".body IS " + (is_null ? "NULL" : "NOT NULL"));
    }
    auto expression = column_expression(table, alias, condition.field);
    if (!expression) return std::unexpected(expression.error());
    const FilterOperator& op = *condition.op;
    const std::string& value = condition.value;
    switch (op.kind) {
        case OperatorKind::is: {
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
            return wrap(*expression + " " + std::string(op.sql) + " " + param(value));
        case OperatorKind::in_list: {
            auto items = parse_in_list(value);
            if (!items) return std::unexpected(items.error());
            if (items->empty()) return wrap("FALSE");
            return wrap(*expression + " " + std::string(op.sql) + "(" + param(array_literal(*items)) + ")");
        }
        case OperatorKind::text_search: {
            std::string function(op.sql);
            std::string query = condition.modifier.empty()
                                    ? function + "(" + param(value) + ")"
                                    : function + "(" + param(condition.modifier) + "::regconfig, " + param(value) + ")";
            return wrap(*expression + " @@ " + query);
        }
        case OperatorKind::comparison:
        case OperatorKind::pattern:
            break;
    }
    bool like = op.kind == OperatorKind::pattern;
    std::string operand = like ? like_pattern(value) : value;
    if (condition.modifier == "any" || condition.modifier == "all") {
        std::string quantifier = condition.modifier == "any" ? "ANY" : "ALL";
        return wrap(*expression + " " + std::string(op.sql) + " " + quantifier + "(" + param(operand) + ")");
    }
    return wrap(*expression + " " + std::string(op.sql) + " " + param(operand));
}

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
    std::string combined =
        parts.empty() ? (tree.is_and ? "TRUE" : "FALSE") : join(parts, tree.is_and ? " AND " : " OR ");
    return tree.negated ? "NOT (" + combined + ")" : "(" + combined + ")";
}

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
            if (!related->to_one) {
                return std::unexpected(pgrst::related_order_impossible(table.name, term.relation));
            }
            std::string inner_alias = "o" + std::to_string(++aliases_);
            auto column = column_expression(*related->target, inner_alias, term.field);
            if (!column) return std::unexpected(column.error());
            std::vector<std::string> on;
            for (const auto& [parent_column, target_column] : related->pairs) {
                on.push_back(quote_ident(inner_alias) + "." + quote_ident(target_column) + " = " + quote_ident(alias) +
                             "." + quote_ident(parent_column));
            }
            expression = "(SELECT " + *column + " FROM " +
                         qualified_name(related->target->schema, related->target->name) + " AS " +
                         quote_ident(inner_alias) + " WHERE " + join(on, " AND ") + " LIMIT 1)";
        }
        expression += term.descending ? " DESC" : " ASC";
        if (term.nulls_first) expression += *term.nulls_first ? " NULLS FIRST" : " NULLS LAST";
        parts.push_back(expression);
    }
    return join(parts, ", ");
}

std::expected<std::string, RestError> SqlBuilder::select_level(const Table& table, const std::string& from_sql,
                                                               const std::string& alias,
                                                               const std::vector<SelectItem>& items,
                                                               const std::string& path, const QueryParts& parts,
                                                               std::vector<std::string> where, bool count_only) {
    std::vector<std::string> columns;
    std::vector<std::string> joins;
    std::map<std::string, std::string> embed_aliases;
    for (const auto& item : items) {
        switch (item.kind) {
            case SelectItem::Kind::star:
                columns.push_back(quote_ident(alias) + ".*");
                break;
            case SelectItem::Kind::column: {
                auto expression = column_expression(table, alias, item.field);
                if (!expression) return std::unexpected(expression.error());
                std::string output = *expression;
                if (!item.cast.empty()) {
                    auto type = checked_cast(item.cast);
                    if (!type) return std::unexpected(type.error());
                    output = "(" + output + ")::" + *type;
                }
                columns.push_back(output + " AS " +
                                  quote_ident(item.alias.empty() ? item.field.output_name() : item.alias));
                break;
            }
            case SelectItem::Kind::embed: {
                auto related = relationship(table, item.relation, item.hint);
                if (!related) return std::unexpected(related.error());
                if (item.spread && !related->to_one) {
                    return std::unexpected(pgrst::spread_impossible(table.name, item.relation));
                }
                std::string child_alias = "e" + std::to_string(++aliases_);
                std::vector<std::string> on;
                for (const auto& [parent_column, target_column] : related->pairs) {
                    on.push_back(quote_ident(child_alias) + "." + quote_ident(target_column) + " = " +
                                 quote_ident(alias) + "." + quote_ident(parent_column));
                }
                std::string child_path = path.empty() ? item.embed_name() : path + "." + item.embed_name();
                auto child =
                    select_level(*related->target, qualified_name(related->target->schema, related->target->name),
                                 child_alias, item.children, child_path, parts, on, false);
                if (!child) return child;
                std::string aggregate = related->to_one ? "row_to_json(_x)" : "json_agg(_x)";
                joins.push_back("LEFT JOIN LATERAL (SELECT " + aggregate + " AS body FROM (" + *child + ") AS _x) AS " +
                                quote_ident(child_alias) + " ON TRUE");
                std::string body = quote_ident(child_alias) + ".body";
                if (item.children.empty()) {
                    // an empty embed only filters (with !inner or is.null) and is not shown
                } else if (item.spread) {
                    // the embedded row's fields become fields of this row
                    for (const auto& name : output_names(*related->target, item.children)) {
                        columns.push_back(body + " -> " + param(name) + "::text AS " + quote_ident(name));
                    }
                } else {
                    columns.push_back((related->to_one ? body : "coalesce(" + body + ", '[]'::json)") + " AS " +
                                      quote_ident(item.embed_name()));
                }
                if (item.inner) where.push_back(body + " IS NOT NULL");
                embed_aliases[item.embed_name()] = child_alias;
                break;
            }
        }
    }
    // A level that names no columns answers rows with no fields ({}), which
    // PostgreSQL's zero-column SELECT gives as it is.

    visited_paths_.insert(path);
    auto modifiers = parts.modifiers.find(path);
    if (modifiers != parts.modifiers.end()) {
        for (const auto& filter : modifiers->second.filters) {
            auto sql = logic_sql(table, alias, filter, embed_aliases);
            if (!sql) return sql;
            where.push_back(*sql);
        }
    }
    std::string sql = "SELECT " + (count_only ? std::string("1") : join(columns, ", ")) + " FROM " + from_sql + " AS " +
                      quote_ident(alias);
    for (const auto& lateral : joins) sql += " " + lateral;
    if (!where.empty()) sql += " WHERE " + join(where, " AND ");
    if (modifiers != parts.modifiers.end() && !count_only) {
        const auto& level = modifiers->second;
        if (!level.order.empty()) {
            auto order = order_sql(table, alias, level.order);
            if (!order) return order;
            sql += " ORDER BY " + *order;
        }
        if (level.limit) sql += " LIMIT " + param(std::to_string(*level.limit)) + "::bigint";
        if (level.offset) sql += " OFFSET " + param(std::to_string(*level.offset)) + "::bigint";
    }
    return sql;
}

std::expected<std::string, RestError> SqlBuilder::select(const Table& table, const std::string& from_sql,
                                                         const QueryParts& parts, bool count_only) {
    std::vector<SelectItem> items = parts.select;
    if (!parts.has_select) items.push_back({SelectItem::Kind::star});
    auto sql = select_level(table, from_sql, "t0", items, "", parts, {}, count_only);
    if (!sql) return sql;
    // A filter or modifier for an embed the select does not name would
    // otherwise be dropped silently and widen the answer.
    for (const auto& [path, modifiers] : parts.modifiers) {
        if (!visited_paths_.contains(path)) {
            return std::unexpected(pgrst::not_an_embed(path));
        }
    }
    return sql;
}

std::expected<std::string, RestError> SqlBuilder::root_conditions(const Table& table, const std::string& alias,
                                                                  const QueryParts& parts) {
    std::vector<std::string> where;
    auto root = parts.modifiers.find("");
    if (root != parts.modifiers.end()) {
        for (const auto& filter : root->second.filters) {
            auto sql = logic_sql(table, alias, filter, {});
            if (!sql) return sql;
            where.push_back(*sql);
        }
    }
    return where.empty() ? std::string("TRUE") : join(where, " AND ");
}

}  // namespace plinthwick::backend
