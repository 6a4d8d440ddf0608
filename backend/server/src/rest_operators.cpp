/*
 * Holds the fixed table of filter operators and the two questions asked of it: which row a name
 * stands for, and whether a modifier may go with that row. The table is constant, so lookups need
 * no locking and the pointers handed out stay valid for the life of the program.
 */
#include "rest_operators.hpp"

#include <algorithm>
#include <array>

namespace plinthwick::backend {
namespace {

// The size must match the rows: too many do not compile, and too few leave blank entries that an
// empty name would match.
constexpr std::array<FilterOperator, 25> operator_table = {{
    {"eq", OperatorKind::comparison, "="},
    {"neq", OperatorKind::comparison, "<>"},
    {"gt", OperatorKind::comparison, ">"},
    {"gte", OperatorKind::comparison, ">="},
    {"lt", OperatorKind::comparison, "<"},
    {"lte", OperatorKind::comparison, "<="},
    {"like", OperatorKind::pattern, "LIKE"},
    {"ilike", OperatorKind::pattern, "ILIKE"},
    {"match", OperatorKind::comparison, "~"},
    {"imatch", OperatorKind::comparison, "~*"},
    {"cs", OperatorKind::comparison, "@>"},
    {"cd", OperatorKind::comparison, "<@"},
    {"ov", OperatorKind::comparison, "&&"},
    {"sl", OperatorKind::comparison, "<<"},
    {"sr", OperatorKind::comparison, ">>"},
    {"nxr", OperatorKind::comparison, "&<"},
    {"nxl", OperatorKind::comparison, "&>"},
    {"adj", OperatorKind::comparison, "-|-"},
    {"is", OperatorKind::is, "IS"},
    {"isdistinct", OperatorKind::distinct, "IS DISTINCT FROM"},
    {"in", OperatorKind::in_list, "= ANY"},
    {"fts", OperatorKind::text_search, "to_tsquery"},
    {"plfts", OperatorKind::text_search, "plainto_tsquery"},
    {"phfts", OperatorKind::text_search, "phraseto_tsquery"},
    {"wfts", OperatorKind::text_search, "websearch_to_tsquery"},
}};

}  // namespace

// Names match exactly and case counts, so "EQ" finds nothing.
const FilterOperator* find_operator(std::string_view name) {
    auto found = std::find_if(operator_table.begin(), operator_table.end(),
                              [&](const FilterOperator& op) { return op.name == name; });
    return found == operator_table.end() ? nullptr : &*found;
}

// An empty modifier means none was given. "english" passes for fts but not for eq; whether such a
// configuration exists is not checked here.
bool accepts_modifier(const FilterOperator& op, std::string_view modifier) {
    return modifier.empty() || modifier == "any" || modifier == "all" || op.kind == OperatorKind::text_search;
}

}  // namespace plinthwick::backend
