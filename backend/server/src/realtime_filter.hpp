#pragma once

#include <common/json.hpp>

#include <expected>
#include <string>
#include <vector>

namespace plinthwick::backend {

// One condition of a postgres_changes filter: "column=op.value", where op is
// eq, neq, lt, lte, gt, gte or in (value "(a,b)"). Several conditions joined
// by "," must all hold.
struct ColumnCondition {
    std::string column;
    std::string op;
    std::vector<std::string> values;  // one value, or the members of in.(...)
};

std::expected<std::vector<ColumnCondition>, std::string> parse_change_filter(const std::string& filter);

// Whether `row` (column name -> JSON value, as decoded from the WAL) meets
// every condition. A condition on a column the row does not carry counts as
// met only when `absent_matches` (a DELETE carries the key columns only).
bool row_matches(const std::vector<ColumnCondition>& conditions, const Json& row, bool absent_matches);

}  // namespace plinthwick::backend
