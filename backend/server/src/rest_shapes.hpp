#pragma once

#include "rest_plan.hpp"
#include "rest_statements.hpp"
#include "schema_cache.hpp"

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace plinthwick::backend {

// A request value as the shape of a read meets it: where it lives in the
// plan and its text.
struct ShapeValue {
    const void* origin;
    std::string text;
};

// What a read's statement depends on, with its values set apart: the table,
// the select list, the filters' columns and operators, the order, which
// levels page. Two reads with the same key differ in values only.
struct ReadShape {
    std::string key;
    std::vector<ShapeValue> values;  // in the order the key meets them
};

// Null for reads whose statement is not kept: calls and execution plans.
std::optional<ReadShape> read_shape(const ReadPlan& plan);

// The statements of reads by shape, built once while the schema cache they
// were built against is current; a new schema cache empties them. Bounded:
// once full it starts over. Safe to use from every I/O thread.
class ReadStatements {
public:
    explicit ReadStatements(std::size_t capacity = 1024) : capacity_(capacity) {}

    std::expected<PgStatement, RestError> statement(const ReadPlan& plan,
                                                    const std::shared_ptr<const SchemaCache>& cache);
    std::size_t size() const;

private:
    // A parameter of the statement: a value of the request (its index among
    // the shape's values, in a form) or what the shape alone decides.
    struct Param {
        std::optional<std::size_t> value;
        ParamForm form = ParamForm::as_is;
        PgParam fixed;
    };
    struct Entry {
        std::string sql;
        std::vector<Param> params;
    };

    std::shared_ptr<const Entry> find(const std::string& key, const std::shared_ptr<const SchemaCache>& cache);
    void remember(std::string key, std::shared_ptr<const Entry> entry, const std::shared_ptr<const SchemaCache>& cache);
    static std::shared_ptr<const Entry> entry_of(const TracedStatement& traced, const ReadShape& shape);
    static std::optional<PgStatement> statement_of(const Entry& entry, const ReadShape& shape);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::shared_ptr<const SchemaCache> built_for_;  // held, so a later cache never takes its address
    std::unordered_map<std::string, std::shared_ptr<const Entry>> entries_;
};

}  // namespace plinthwick::backend
