/*
 * Reuses the SQL text of reads that differ only in their values. read_shape walks a plan and
 * writes everything that decides the SQL into a key, setting the values apart with their addresses
 * in the plan. ReadStatements::statement looks that key up and fills the kept SQL with the new
 * values, or builds the statement and keeps it, matching parameters to values by address. Whatever
 * changes the SQL must therefore be in the key, or a read would get the statement of another. A
 * mutex guards the kept entries, while building runs outside it.
 */
#include "rest_shapes.hpp"

#include <variant>

namespace plinthwick::backend {
namespace {

// Writes a shape as a key no other shape can have: every name is
// length-prefixed and every record has its fields in a fixed order.
class ShapeWriter {
public:
    // The length keeps neighbours apart: "ab","c" is written 2:ab1:c and "a","bc" is written
    // 1:a2:bc.
    void name(std::string_view text) {
        shape_.key += std::to_string(text.size());
        shape_.key += ':';
        shape_.key += text;
    }
    // Written as a name, so 12 becomes 2:12 and cannot run into the digits of a flag that follows.
    void number(std::size_t count) { name(std::to_string(count)); }
    void flag(bool on) { shape_.key += on ? '1' : '0'; }
    void mark(char tag) { shape_.key += tag; }
    // Only a '?' enters the key, so limits of 10 and 20 share a shape. The origin must be an
    // address inside the plan, the same one the SQL builder records for its parameter, and the
    // plan must stay in place until entry_of has compared them.
    void value(const void* origin, std::string text) {
        shape_.key += '?';
        shape_.values.push_back({origin, std::move(text)});
    }
    ReadShape take() { return std::move(shape_); }

private:
    ReadShape shape_;
};

// A field. In a filter its path keys are values, except array indexes,
// which the statement writes out; elsewhere they name output columns.
void write_field(ShapeWriter& out, const Field& field, bool keys_are_values = false) {
    out.name(field.column);
    out.number(field.path.size());
    for (const auto& step : field.path) {
        out.flag(step.as_text);
        out.flag(step.is_index);
        // A key outside a filter is part of the shape, so its parameter is later treated as fixed.
        if (keys_are_values && !step.is_index)
            out.value(&step.key, step.key);
        else
            out.name(step.key);
    }
}

// The count goes first and the children are written recursively, so a child cannot be mistaken for
// a sibling of its parent.
void write_items(ShapeWriter& out, const std::vector<SelectItem>& items) {
    out.number(items.size());
    for (const auto& item : items) {
        out.number(static_cast<std::size_t>(item.kind));
        out.name(item.alias);
        write_field(out, item.field);
        out.name(item.cast);
        out.name(item.aggregate);
        out.name(item.aggregate_cast);
        out.flag(item.embedded_count);
        out.name(item.relation);
        out.name(item.hint);
        out.flag(item.inner);
        out.flag(item.spread);
        write_items(out, item.children);
    }
}

// False when the condition's value cannot be read (the statement's builder
// then answers the error).
bool write_condition(ShapeWriter& out, const Condition& condition) {
    out.mark('C');
    write_field(out, condition.field, true);
    out.flag(condition.negated);
    out.name(condition.op->name);
    out.name(condition.modifier);
    switch (condition.op->kind) {
        case OperatorKind::is:
            out.name(condition.value);  // written into the statement as a keyword
            return true;
        case OperatorKind::in_list: {
            // The list is parsed only to see that it can be read. Its raw text is kept as one
            // value, since lists of two and of five items both become one array parameter.
            auto items = parse_in_list(condition.value);
            if (!items) return false;
            if (items->empty()) {
                // Without this mark a later list with items could be given the statement of an
                // empty one.
                out.mark('E');  // an empty list matches nothing: no parameter
                return true;
            }
            break;
        }
        case OperatorKind::comparison:
        case OperatorKind::pattern:
        case OperatorKind::distinct:
        case OperatorKind::text_search:
            break;
    }
    out.value(&condition.value, condition.value);
    return true;
}

// The marks 'C' and 'T' tell a condition from a tree, and the count of children closes each tree,
// so differently nested filters get different keys.
bool write_node(ShapeWriter& out, const LogicNode& node) {
    if (const auto* condition = std::get_if<Condition>(&node)) return write_condition(out, *condition);
    const auto& tree = std::get<LogicTree>(node);
    out.mark('T');
    out.flag(tree.is_and);
    out.flag(tree.negated);
    out.number(tree.children.size());
    for (const auto& child : tree.children) {
        if (!write_node(out, child)) return false;
    }
    return true;
}

void write_paging(ShapeWriter& out, const std::optional<long>& bound) {
    // Having a bound or not changes the SQL, its number does not: '-' stands for none and '?' for
    // one.
    if (!bound) return out.mark('-');
    out.value(&*bound, std::to_string(*bound));
}

bool write_modifiers(ShapeWriter& out, const Modifiers& modifiers) {
    out.number(modifiers.filters.size());
    for (const auto& filter : modifiers.filters) {
        if (!write_node(out, filter)) return false;
    }
    out.number(modifiers.order.size());
    for (const auto& term : modifiers.order) {
        out.name(term.relation);
        write_field(out, term.field);
        out.flag(term.descending);
        // Unset, first and last need three marks, because order_sql writes nothing, NULLS FIRST or
        // NULLS LAST for them.
        out.mark(!term.nulls_first ? 'n' : *term.nulls_first ? 'f' : 'l');
    }
    write_paging(out, modifiers.limit);
    write_paging(out, modifiers.offset);
    return true;
}

void write_names(ShapeWriter& out, const std::vector<std::string>& names) {
    out.number(names.size());
    for (const auto& name : names) out.name(name);
}

}  // namespace

std::optional<ReadShape> read_shape(const ReadPlan& plan) {
    if (plan.call || plan.media.kind == MediaKind::plan || !plan.table) return std::nullopt;
    ShapeWriter out;
    out.name(plan.table->schema);
    out.name(plan.table->name);
    out.number(static_cast<std::size_t>(plan.media.kind));
    out.flag(plan.media.strip_nulls);
    out.flag(plan.one_row_result);
    out.flag(plan.count);
    out.name(plan.count_method);
    // No limit is written 0: and a limit of 5 is written 1:5, so the two cannot meet.
    out.name(plan.max_affected ? std::to_string(*plan.max_affected) : "");
    const QueryParts& parts = plan.parts;
    write_items(out, parts.select);
    out.flag(parts.has_select);
    out.number(parts.modifiers.size());
    for (const auto& [path, modifiers] : parts.modifiers) {
        out.name(path);
        if (!write_modifiers(out, modifiers)) return std::nullopt;
    }
    write_names(out, parts.columns);
    write_names(out, parts.on_conflict);
    out.number(parts.rpc_args.size());
    for (const auto& [key, value] : parts.rpc_args) {
        out.name(key);
        out.name(value);
    }
    return out.take();
}

// Tries a kept statement first and builds a new one on a miss, or when a kept one cannot be
// filled. A failed build is not kept. The cache must not be null.
std::expected<PgStatement, RestError> ReadStatements::statement(const ReadPlan& plan,
                                                                const std::shared_ptr<const SchemaCache>& cache) {
    auto shape = read_shape(plan);
    if (shape) {
        if (auto entry = find(shape->key, cache)) {
            if (auto statement = statement_of(*entry, *shape)) return std::move(*statement);
        }
    }
    auto traced = traced_read_statement(plan, *cache);
    if (!traced) return std::unexpected(traced.error());
    // The plan still has to be alive here, as entry_of compares addresses inside it. entry_of
    // reads only the shape's values, so the key can be moved in the same call.
    if (shape) remember(std::move(shape->key), entry_of(*traced, *shape), cache);
    return std::move(traced->statement);
}

std::size_t ReadStatements::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::shared_ptr<const ReadStatements::Entry> ReadStatements::find(const std::string& key,
                                                                  const std::shared_ptr<const SchemaCache>& cache) {
    std::lock_guard lock(mutex_);
    // Statements of another schema cache count as a miss; they are emptied by the next remember.
    // The returned pointer keeps its entry alive even if the map is cleared meanwhile.
    if (built_for_ != cache) return nullptr;
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
}

void ReadStatements::remember(std::string key, std::shared_ptr<const Entry> entry,
                              const std::shared_ptr<const SchemaCache>& cache) {
    std::lock_guard lock(mutex_);
    if (built_for_ != cache || entries_.size() >= capacity_) {
        entries_.clear();
        built_for_ = cache;
    }
    // Two threads may build the same shape at once; the later entry simply replaces the earlier.
    entries_.insert_or_assign(std::move(key), std::move(entry));
}

// A parameter made of a value the shape set apart is taken from the next
// request's value; any other parameter is fixed by the shape itself.
std::shared_ptr<const ReadStatements::Entry> ReadStatements::entry_of(const TracedStatement& traced,
                                                                      const ReadShape& shape) {
    auto entry = std::make_shared<Entry>();
    entry->sql = traced.statement.sql;
    for (std::size_t i = 0; i < traced.origins.size(); ++i) {
        const ParamOrigin& origin = traced.origins[i];
        Param param{std::nullopt, origin.form, traced.statement.params[i]};
        // A parameter without an origin skips the search and keeps its fixed text. One whose
        // origin is, say, the third value gets index 2.
        for (std::size_t at = 0; origin.value && at < shape.values.size(); ++at) {
            if (shape.values[at].origin == origin.value) param.value = at;
        }
        entry->params.push_back(std::move(param));
    }
    return entry;
}

// Equal keys hold the same number of values in the same order, so the stored indexes stay in range
// for this shape.
std::optional<PgStatement> ReadStatements::statement_of(const Entry& entry, const ReadShape& shape) {
    PgStatement statement{entry.sql, {}};
    statement.params.reserve(entry.params.size());
    for (const auto& param : entry.params) {
        if (!param.value) {
            statement.params.push_back(param.fixed);
            continue;
        }
        // The shape holds the raw text, so the form is applied again for each request: "a*" as a
        // like pattern becomes "a%".
        auto text = param_text(param.form, shape.values[*param.value].text);
        if (!text) return std::nullopt;
        statement.params.emplace_back(std::move(*text));
    }
    return statement;
}

}  // namespace plinthwick::backend
