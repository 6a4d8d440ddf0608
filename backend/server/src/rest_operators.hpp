#pragma once

#include <string>
#include <string_view>

namespace plinthwick::backend {

// The filter operators of the query grammar. One table serves both ends: the
// parser accepts exactly these names, and the SQL builder takes what each
// becomes from the same row, so the two can never disagree on an operator.
enum class OperatorKind {
    comparison,   // a binary SQL operator: value bound as text
    pattern,      // like/ilike: '*' in the value stands for '%'
    is,           // IS NULL / TRUE / FALSE / UNKNOWN
    distinct,     // IS DISTINCT FROM
    in_list,      // = ANY of a parenthesised list
    text_search,  // @@ a tsquery built by the named function
};

struct FilterOperator {
    std::string_view name;
    OperatorKind kind;
    std::string_view sql;  // the SQL operator, or the tsquery function of a text search
};

// The operator called `name`, or null when the grammar has none by that name.
const FilterOperator* find_operator(std::string_view name);

// Whether `modifier` (the word in "op(modifier)") fits the operator: "any"
// and "all" quantify every operator, and a text search also takes the name
// of its configuration.
bool accepts_modifier(const FilterOperator& op, std::string_view modifier);

}  // namespace plinthwick::backend
