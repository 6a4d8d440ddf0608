/*
 * Turns the text of a change filter into conditions and tests rows against them. Parsing checks
 * each operator and gives each condition at least one value, and the tests rely on both. Values
 * are first compared as text, with numbers and booleans then judged by rules of their own, so a
 * row's JSON type need not match how the filter spells the value.
 */
#include "realtime_filter.hpp"

#include <charconv>
#include <set>

namespace plinthwick::backend {
namespace {

// Splits on `separator` outside double quotes and parentheses; `unquote`
// removes the quotes and their backslash escapes (else they are kept for a
// later split).
std::vector<std::string> split_items(const std::string& text, char separator, bool unquote) {
    // There is always at least one item, since the last one is pushed after the loop even when
    // empty. With ',' the text a=eq.1,b=in.(2,3) gives a=eq.1 and b=in.(2,3), because the second
    // comma sits at depth 1.
    std::vector<std::string> items;
    std::string current;
    bool quoted = false;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size()) {
                if (!unquote) current.push_back(c);
                current.push_back(text[++i]);
            } else {
                if (c == '"') quoted = false;
                if (c != '"' || !unquote) current.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
            if (!unquote) current.push_back(c);
        } else if (c == '(') {
            ++depth;
            current.push_back(c);
        } else if (c == ')') {
            --depth;
            current.push_back(c);
        } else if (c == separator && depth == 0) {
            items.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    items.push_back(current);
    return items;
}

std::string value_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return value.dump();
}

std::optional<double> number_of(const std::string& text) {
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text has to be a number: 12abc and the empty string give none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

bool same_value(const std::string& actual, const std::string& wanted) {
    if (actual == wanted) return true;
    if (actual == "true" || actual == "false") return (actual == "true") == (wanted == "t" || wanted == "true");
    auto a = number_of(actual);
    auto b = number_of(wanted);
    // Numbers spelt differently are equal here: 1.0 matches 1.
    return a && b && *a == *b;
}

int compare(const std::string& actual, const std::string& wanted) {
    auto a = number_of(actual);
    auto b = number_of(wanted);
    // As numbers 9 sorts before 10; as text it would sort after it.
    if (a && b) return *a < *b ? -1 : (*a > *b ? 1 : 0);
    return actual.compare(wanted) < 0 ? -1 : (actual == wanted ? 0 : 1);
}

bool condition_holds(const ColumnCondition& condition, const std::string& actual) {
    const std::string& op = condition.op;
    if (op == "eq") return same_value(actual, condition.values[0]);
    if (op == "neq") return !same_value(actual, condition.values[0]);
    if (op == "in") {
        for (const auto& wanted : condition.values) {
            if (same_value(actual, wanted)) return true;
        }
        return false;
    }
    int order = compare(actual, condition.values[0]);
    if (op == "lt") return order < 0;
    if (op == "lte") return order <= 0;
    if (op == "gt") return order > 0;
    return order >= 0;  // gte
}

}  // namespace

std::expected<std::vector<ColumnCondition>, std::string> parse_change_filter(const std::string& filter) {
    static const std::set<std::string> operators = {"eq", "neq", "lt", "lte", "gt", "gte", "in"};
    std::vector<ColumnCondition> conditions;
    if (filter.empty()) return conditions;
    // Quotes stay in place here so that the second split below can still tell a quoted comma from
    // a separating one.
    for (const auto& item : split_items(filter, ',', false)) {
        auto equals = item.find('=');
        // The dot is sought after the equals sign, and the first one ends the operator:
        // price=lt.9.5 gives price, lt and 9.5.
        auto dot = item.find('.', equals == std::string::npos ? 0 : equals);
        if (equals == std::string::npos || equals == 0 || dot == std::string::npos) {
            return std::unexpected("filter \"" + item + "\" is not column=operator.value");
        }
        ColumnCondition condition{item.substr(0, equals), item.substr(equals + 1, dot - equals - 1), {}};
        if (!operators.contains(condition.op)) {
            return std::unexpected("filter operator \"" + condition.op + "\" is not supported");
        }
        std::string value = item.substr(dot + 1);
        if (condition.op == "in") {
            if (value.size() < 2 || value.front() != '(' || value.back() != ')') {
                return std::unexpected("filter \"" + item + "\" needs in.(value,...)");
            }
            // The outer parentheses go first, since commas inside them would not split. The value
            // ("a,b",c) becomes the two members a,b and c.
            condition.values = split_items(value.substr(1, value.size() - 2), ',', true);
        } else {
            // Splitting on a null character serves only to strip quotes and escapes, so commas in
            // the value survive.
            condition.values = {split_items(value, '\0', true)[0]};
        }
        conditions.push_back(std::move(condition));
    }
    return conditions;
}

bool row_matches(const std::vector<ColumnCondition>& conditions, const Json& row, bool absent_matches) {
    for (const auto& condition : conditions) {
        auto found = row.find(condition.column);
        if (found == row.end()) {
            if (!absent_matches) return false;
            continue;
        }
        // Null meets no condition, not even neq, just as a comparison with NULL in SQL is never
        // true.
        if (found->is_null() || !condition_holds(condition, value_text(*found))) return false;
    }
    return true;
}

}  // namespace plinthwick::backend
