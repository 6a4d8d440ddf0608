/*
 * Parses the query string of a REST request into the tree its header declares. parse_query_parts
 * takes the key/value pairs in order, sends each to the parser its key calls for, and gathers
 * filters, order and limits per embed path. Select, order and column lists and field names are
 * read through a Scanner cursor, while logic trees walk a plain string with an index that the
 * helpers share by reference. Selects and logic trees recurse through pairs of functions that call
 * each other, bounded by max_nesting. The first error is returned at once, and the parts read up
 * to then are dropped.
 */
#include "rest_query.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <set>
#include <utility>

namespace plinthwick::backend {
namespace {

// Embeds and logic trees nest by recursion: a bound keeps a hostile query
// from exhausting the stack of the thread that reads it.
constexpr int max_nesting = 64;

// The echoed text is cut to 64 characters to keep the message short; that length is separate from
// max_nesting, which happens to be equal.
RestError too_deep(const std::string& text) {
    return pgrst::parse_failure("failed to parse (" + text.substr(0, 64) + "...)",
                                "nested deeper than " + std::to_string(max_nesting) + " levels");
}

// Bytes from 0x80 up are accepted so that UTF-8 names pass byte by byte. The casts matter: isalnum
// is undefined for a negative char. A space counts as part of a name and is not trimmed.
bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == ' ' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A cursor over one select, order or logic string.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    bool done() const { return at_ >= text_.size(); }
    // Past the end this gives '\0', which matches none of the characters the parsers look for, so
    // callers can look ahead without checking bounds.
    char peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    // Moves only on a full match; after false the cursor is where it was, so callers can try
    // alternatives one after another.
    bool consume(std::string_view token) {
        if (text_.compare(at_, token.size(), token) == 0) {
            at_ += token.size();
            return true;
        }
        return false;
    }
    std::size_t position() const { return at_; }
    // Entering and leaving one level of nesting; false when too deep.
    bool enter() { return ++depth_ <= max_nesting; }
    void leave() { --depth_; }

    // An identifier: quoted ("a""b" not needed by the client; \" is) or a run of
    // identifier characters, '-' allowed inside when not starting an arrow.
    std::expected<std::string, RestError> identifier() {
        if (peek() == '"') {
            ++at_;
            std::string out;
            while (!done() && peek() != '"') {
                // A backslash makes the next character literal, so \" does not end the name.
                if (peek() == '\\' && at_ + 1 < text_.size()) ++at_;
                out.push_back(text_[at_++]);
            }
            if (!consume("\"")) return std::unexpected(error("unterminated quoted name"));
            return out;
        }
        std::string out;
        while (!done()) {
            char c = peek();
            if (is_identifier_char(c) || (c == '-' && peek(1) != '>' && !out.empty())) {
                out.push_back(c);
                ++at_;
            } else {
                break;
            }
        }
        if (out.empty()) return std::unexpected(error("expected a name"));
        return out;
    }

    // The cursor counts from 0, the reported position from 1.
    RestError error(const std::string& what) const {
        return pgrst::parse_failure("failed to parse (" + text_ + ")",
                                    what + " at position " + std::to_string(at_ + 1));
    }

private:
    // Held by reference: the string must outlive the scanner, so do not construct one from a
    // temporary.
    const std::string& text_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

// Reads zero or more arrows and returns an empty path, without moving, when there is none. For
// data->items->>0, called after data, it yields the key items and then the index 0 taken as text.
std::expected<std::vector<JsonStep>, RestError> json_path(Scanner& scan) {
    std::vector<JsonStep> path;
    while (scan.peek() == '-' && scan.peek(1) == '>') {
        // The longer arrow is tried first: "->" also matches the start of "->>" and would leave a
        // stray '>' behind.
        bool as_text = scan.consume("->>");
        if (!as_text) scan.consume("->");
        // A '-' is a sign only when a digit follows, as in ->-1, which PostgreSQL counts from the
        // end of the array.
        bool negative = scan.peek() == '-' && std::isdigit(static_cast<unsigned char>(scan.peek(1)));
        if (negative || std::isdigit(static_cast<unsigned char>(scan.peek()))) {
            std::string digits = negative ? "-" : "";
            if (negative) scan.consume("-");
            while (std::isdigit(static_cast<unsigned char>(scan.peek()))) {
                digits.push_back(scan.peek());
                scan.consume(std::string(1, scan.peek()));
            }
            // For ->2nd the digits are "2" and the rest "nd", giving the key "2nd" rather than
            // index 2. A space does not continue the key here, although identifiers allow one.
            if (is_identifier_char(scan.peek()) && scan.peek() != ' ') {
                // a key that starts with digits: read the rest as a name
                auto rest = scan.identifier();
                if (!rest) return std::unexpected(rest.error());
                path.push_back({digits + *rest, as_text, false});
            } else {
                // PostgreSQL's json index operators take an int.
                int index = 0;
                auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
                if (error != std::errc() || end != digits.data() + digits.size()) {
                    return std::unexpected(scan.error("the JSON array index " + digits + " is out of range"));
                }
                // The index is written back from the parsed number, so 007 becomes 7.
                path.push_back({std::to_string(index), as_text, true});
            }
            continue;
        }
        auto key = scan.identifier();
        if (!key) return std::unexpected(key.error());
        path.push_back({*key, as_text, false});
    }
    return path;
}

// Takes letters, digits, underscores, spaces and brackets, so "double precision" and "int[]" pass
// whole. It stops at a dot, which lets an aggregate follow the cast, as in amount::int.sum().
// Whether the type exists is not checked here.
std::expected<std::string, RestError> cast_type(Scanner& scan) {
    std::string type;
    while (std::isalnum(static_cast<unsigned char>(scan.peek())) || scan.peek() == '_' || scan.peek() == ' ' ||
           scan.peek() == '[' || scan.peek() == ']') {
        type.push_back(scan.peek());
        scan.consume(std::string(1, scan.peek()));
    }
    if (type.empty()) return std::unexpected(scan.error("expected a type after ::"));
    return type;
}

std::expected<std::vector<SelectItem>, RestError> select_list(Scanner& scan, bool nested);

// Reads one entry of a select list, trying the forms in a fixed order: star, count(), embed, then
// column. For total:amount::numeric.sum()::text the alias is total, the column amount,
// aggregate_cast numeric, the aggregate sum and cast text.
std::expected<SelectItem, RestError> select_item(Scanner& scan) {
    SelectItem item;
    if (scan.consume("*")) {
        item.kind = SelectItem::Kind::star;
        return item;
    }
    item.spread = scan.consume("...");
    auto name = scan.identifier();
    if (!name) return std::unexpected(name.error());
    // One colon ends an alias (a:b); two start a cast (a::int), so the second character has to be
    // looked at before consuming.
    if (scan.peek() == ':' && scan.peek(1) != ':') {
        scan.consume(":");
        item.alias = *name;
        name = scan.identifier();
        if (!name) return std::unexpected(name.error());
    }
    std::vector<std::string> bangs;
    while (scan.consume("!")) {
        auto word = scan.identifier();
        if (!word) return std::unexpected(word.error());
        bangs.push_back(*word);
    }
    // Must come before the embed test, which would take the parenthesis as the start of an embed
    // named count. If "()" does not follow directly, nothing is consumed and count(id) goes on to
    // be read as an embed.
    if (*name == "count" && bangs.empty() && !item.spread && scan.consume("()")) {
        item.aggregate = "count";  // count() of the rows, no column
        if (scan.consume("::")) {
            auto type = cast_type(scan);
            if (!type) return std::unexpected(type.error());
            item.cast = *type;
        }
        return item;
    }
    if (scan.peek() == '(' || !bangs.empty()) {
        item.kind = SelectItem::Kind::embed;
        item.relation = *name;
        // The words after ! may come in any order: rel!fk!inner and rel!inner!fk mean the same.
        // With two hints, or both inner and left, the last one wins.
        for (const auto& word : bangs) {
            if (word == "inner")
                item.inner = true;
            else if (word == "left")
                item.inner = false;
            else
                item.hint = word;
        }
        if (!scan.consume("(")) return std::unexpected(scan.error("expected ( after the embedded resource"));
        // enter raises the depth even when it returns false. That needs no matching leave, because
        // the error ends the whole parse.
        if (!scan.enter())
            return std::unexpected(scan.error("embeds nested deeper than " + std::to_string(max_nesting) + " levels"));
        auto children = select_list(scan, true);
        scan.leave();
        if (!children) return std::unexpected(children.error());
        // A bare count inside an embed, as in rel(count), becomes a row count, even if the related
        // table has a column of that name. With a cast or a JSON path it stays a column. An alias
        // is kept, and the flag makes uses_aggregates pass over it.
        for (auto& child : *children) {
            if (child.kind == SelectItem::Kind::column && child.field.column == "count" && child.field.path.empty() &&
                child.cast.empty() && child.aggregate.empty()) {
                child.field.column.clear();
                child.aggregate = "count";
                child.embedded_count = true;
            }
        }
        item.children = std::move(*children);
        if (!scan.consume(")")) return std::unexpected(scan.error("expected )"));
        return item;
    }
    // Getting here means no parenthesis followed the name, so there is nothing to spread.
    if (item.spread) return std::unexpected(scan.error("a spread needs an embedded resource"));
    item.field.column = *name;
    auto path = json_path(scan);
    if (!path) return std::unexpected(path.error());
    item.field.path = std::move(*path);
    if (scan.consume("::")) {
        auto type = cast_type(scan);
        if (!type) return std::unexpected(type.error());
        item.cast = *type;
    }
    if (scan.peek() == '.' && scan.peek(1) != '.') {
        // column.sum(), column::type.avg(): the cast before the aggregate is of its input
        scan.consume(".");
        auto function = scan.identifier();
        if (!function) return std::unexpected(function.error());
        static const std::set<std::string> aggregates = {"sum", "avg", "max", "min", "count"};
        if (!aggregates.contains(*function) || !scan.consume("()"))
            return std::unexpected(scan.error("expected an aggregate: sum(), avg(), max(), min() or count()"));
        item.aggregate = *function;
        // The cast read so far belonged to the aggregate's input. Moving it out leaves cast empty
        // for the optional one after the parentheses, which applies to the result.
        item.aggregate_cast = std::exchange(item.cast, "");
        if (scan.consume("::")) {
            auto type = cast_type(scan);
            if (!type) return std::unexpected(type.error());
            item.cast = *type;
        }
    }
    return item;
}

}  // namespace

// Searches embeds recursively. rel(count) alone gives false, while rel(count()) gives true, since
// only the bare form sets embedded_count.
bool uses_aggregates(const std::vector<SelectItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const SelectItem& item) {
        return (!item.aggregate.empty() && !item.embedded_count) || uses_aggregates(item.children);
    });
}

namespace {

// At the top level the list must use up the whole text; a nested one stops at its closing
// parenthesis and leaves it for select_item to consume. A trailing comma is an error, because
// another item must follow it.
std::expected<std::vector<SelectItem>, RestError> select_list(Scanner& scan, bool nested) {
    std::vector<SelectItem> items;
    if (nested && scan.peek() == ')') return items;  // rel() selects nothing of its own
    while (true) {
        auto item = select_item(scan);
        if (!item) return std::unexpected(item.error());
        items.push_back(std::move(*item));
        if (!scan.consume(",")) break;
    }
    if (!nested && !scan.done()) return std::unexpected(scan.error("unexpected character"));
    return items;
}

// The whole value must be a number from 0 up. Empty text, "10abc", "-1" and "+5" are refused, and
// so is a number too large for long.
std::expected<long, RestError> parse_count(const std::string& key, const std::string& value) {
    long number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < 0) {
        return std::unexpected(pgrst::parse_failure("failed to parse " + key + " parameter (" + value + ")"));
    }
    return number;
}

// Splits "[not.]op[(modifier)].value" into its parts.
std::expected<Condition, RestError> operation(const std::string& text, Field field) {
    Condition condition;
    condition.field = std::move(field);
    std::string rest = text;
    if (rest.starts_with("not.")) {
        condition.negated = true;
        rest = rest.substr(4);
    }
    // Only the first dot separates operator from value, so eq.1.5 keeps the value 1.5.
    auto dot = rest.find('.');
    std::string op = rest.substr(0, dot);
    auto paren = op.find('(');
    if (paren != std::string::npos && op.back() == ')') {
        condition.modifier = op.substr(paren + 1, op.size() - paren - 2);
        op = op.substr(0, paren);
    }
    const FilterOperator* known = find_operator(op);
    // The missing dot has to be caught before the value is cut out: npos + 1 wraps to 0 and would
    // make the whole text the value.
    if (!known || dot == std::string::npos) {
        return std::unexpected(pgrst::parse_failure("failed to parse filter (" + text + ")", "unknown operator " + op));
    }
    condition.op = known;
    condition.value = rest.substr(dot + 1);
    if (!accepts_modifier(*known, condition.modifier)) {
        return std::unexpected(pgrst::parse_failure("failed to parse filter (" + text + ")", "unknown modifier"));
    }
    return condition;
}

// One value inside an or/and tree: quoted, a {...} or (...) literal, or up
// to the next , or ) at this level.
std::string tree_value(const std::string& text, std::size_t& at) {
    std::string out;
    if (at < text.size() && text[at] == '"') {
        ++at;
        while (at < text.size() && text[at] != '"') {
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            out.push_back(text[at++]);
        }
        // Steps over the closing quote. If there was none, at ends one past the size; callers
        // compare with < or >= before indexing, and parse_logic then reports the leftover
        // mismatch.
        ++at;
        return out;
    }
    int depth = 0;
    bool quoted = false;
    while (at < text.size()) {
        char c = text[at];
        // Inside a literal, quotes are tracked but copied through, so the commas in ("a,b",c) do
        // not split it and parse_in_list still sees the quotes.
        if (c == '"') quoted = !quoted;
        if (!quoted) {
            if (c == '(' || c == '{' || c == '[') ++depth;
            if (c == ')' || c == '}' || c == ']') {
                // A closing bracket with none open belongs to the enclosing tree, so it ends the
                // value and is not consumed.
                if (depth == 0) break;
                --depth;
            }
            if (c == ',' && depth == 0) break;
        }
        out.push_back(c);
        ++at;
    }
    return out;
}

std::expected<std::vector<LogicNode>, RestError> tree_items(const std::string& text, std::size_t& at, int depth);

// Reads either a nested and(...) or or(...), possibly negated, or a single condition. For
// age.not.gte.18 the field is age, op_text becomes "not.gte" and the value is 18.
std::expected<LogicNode, RestError> tree_item(const std::string& text, std::size_t& at, int depth) {
    bool negated = false;
    // Negates a tree only when and( or or( follows; otherwise "not" is read as a column name. The
    // later comparisons run only after "not." has matched, which keeps at + 4 within the string,
    // as compare throws beyond its end.
    if (text.compare(at, 4, "not.") == 0 &&
        (text.compare(at + 4, 4, "and(") == 0 || text.compare(at + 4, 3, "or(") == 0)) {
        negated = true;
        at += 4;
    }
    // The parenthesis is part of the word, so a column such as order is not taken for an or tree.
    for (auto [word, is_and] : std::array<std::pair<std::string_view, bool>, 2>{{{"and(", true}, {"or(", false}}}) {
        if (text.compare(at, word.size(), word) == 0) {
            at += word.size();
            // parse_logic starts at depth 1 for its outer parentheses, so 64 levels are accepted
            // in total, the outer one included.
            if (depth >= max_nesting) return std::unexpected(too_deep(text));
            auto children = tree_items(text, at, depth + 1);
            if (!children) return std::unexpected(children.error());
            if (at >= text.size() || text[at] != ')')
                return std::unexpected(pgrst::parse_failure("failed to parse logic tree (" + text + ")"));
            ++at;
            return LogicTree{is_and, negated, std::move(*children)};
        }
    }
    // field.[not.]op[(mod)].value
    std::size_t start = at;
    std::string field_text;
    while (at < text.size() && text[at] != '.') field_text.push_back(text[at++]);
    if (at >= text.size())
        return std::unexpected(
            pgrst::parse_failure("failed to parse logic tree (" + text + ")", "at " + std::to_string(start + 1)));
    ++at;
    auto field = parse_field(field_text);
    if (!field) return std::unexpected(field.error());
    std::string op_text;
    // operator part: up to the dot that precedes the value
    auto take_word = [&] {
        std::string word;
        int depth = 0;
        while (at < text.size() && (text[at] != '.' || depth > 0)) {
            if (text[at] == '(') ++depth;
            if (text[at] == ')') --depth;
            word.push_back(text[at++]);
        }
        return word;
    };
    op_text = take_word();
    if (op_text == "not") {
        ++at;
        op_text += "." + take_word();
    }
    if (at >= text.size()) return std::unexpected(pgrst::parse_failure("failed to parse logic tree (" + text + ")"));
    ++at;
    std::string value = tree_value(text, at);
    auto condition = operation(op_text + "." + value, std::move(*field));
    if (!condition) return std::unexpected(condition.error());
    return LogicNode(std::move(*condition));
}

// Returns at the first character that is not a comma and leaves it to the caller to judge: a
// nested tree needs ')', the outermost one the end of the text. At least one item is required, so
// an empty tree is an error.
std::expected<std::vector<LogicNode>, RestError> tree_items(const std::string& text, std::size_t& at, int depth) {
    std::vector<LogicNode> items;
    while (true) {
        auto item = tree_item(text, at, depth);
        if (!item) return std::unexpected(item.error());
        items.push_back(std::move(*item));
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        return items;
    }
}

}  // namespace

std::expected<Field, RestError> parse_field(const std::string& text) {
    Scanner scan(text);
    auto name = scan.identifier();
    if (!name) return std::unexpected(name.error());
    Field field{*name, {}};
    auto path = json_path(scan);
    if (!path) return std::unexpected(path.error());
    field.path = std::move(*path);
    // The name and path must account for the whole key; leftover characters would otherwise be
    // dropped silently.
    if (!scan.done()) return std::unexpected(scan.error("unexpected character in a column name"));
    return field;
}

std::expected<std::vector<SelectItem>, RestError> parse_select(const std::string& text) {
    Scanner scan(text);
    // An empty select is an empty list; select_list would fail on it for want of a name.
    if (text.empty()) return std::vector<SelectItem>{};
    return select_list(scan, false);
}

std::expected<Condition, RestError> parse_filter(const std::string& key_field, const std::string& value) {
    auto field = parse_field(key_field);
    if (!field) return std::unexpected(field.error());
    return operation(value, std::move(*field));
}

// The connective and negation come from the key and the list from the value, as in
// or=(a.eq.1,b.eq.2). The size test comes first because front and back need a non-empty string and
// size - 2 must not wrap.
std::expected<LogicTree, RestError> parse_logic(const std::string& text, bool is_and, bool negated) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
        return std::unexpected(pgrst::parse_failure("failed to parse logic tree (" + text + ")", "expected ( and )"));
    }
    std::string inner = text.substr(1, text.size() - 2);
    std::size_t at = 0;
    auto items = tree_items(inner, at, 1);
    if (!items) return std::unexpected(items.error());
    // The reported position adds 2: one for the parenthesis stripped off, one for counting from 1.
    if (at != inner.size())
        return std::unexpected(pgrst::parse_failure("failed to parse logic tree (" + text + ")",
                                                    "unexpected text at " + std::to_string(at + 2)));
    return LogicTree{is_and, negated, std::move(*items)};
}

// Reads terms such as created_at.desc.nullslast or rel(name).asc. Empty text gives no terms.
// Contradictory modifiers are not an error; the last one wins.
std::expected<std::vector<OrderTerm>, RestError> parse_order(const std::string& text) {
    std::vector<OrderTerm> terms;
    Scanner scan(text);
    while (!scan.done()) {
        OrderTerm term;
        auto name = scan.identifier();
        if (!name) return std::unexpected(name.error());
        if (scan.consume("(")) {
            term.relation = *name;
            auto column = scan.identifier();
            if (!column) return std::unexpected(column.error());
            term.field.column = *column;
            auto path = json_path(scan);
            if (!path) return std::unexpected(path.error());
            term.field.path = std::move(*path);
            if (!scan.consume(")")) return std::unexpected(scan.error("expected )"));
        } else {
            term.field.column = *name;
            auto path = json_path(scan);
            if (!path) return std::unexpected(path.error());
            term.field.path = std::move(*path);
        }
        // nulls_first stays unset unless the text names a null order, which keeps "not given"
        // apart from an explicit choice.
        while (scan.consume(".")) {
            if (scan.consume("asc"))
                term.descending = false;
            else if (scan.consume("desc"))
                term.descending = true;
            else if (scan.consume("nullsfirst"))
                term.nulls_first = true;
            else if (scan.consume("nullslast"))
                term.nulls_first = false;
            else
                return std::unexpected(scan.error("unknown order modifier"));
        }
        terms.push_back(std::move(term));
        // This also rejects the tail of a longer word: in "ascending", "asc" matches and "ending"
        // fails here. A trailing comma is accepted, as the loop then ends.
        if (!scan.consume(",") && !scan.done()) return std::unexpected(scan.error("unexpected character"));
    }
    return terms;
}

// Splits (a,"b,c") into a and b,c. () is an empty list, while ("") holds one empty string.
std::expected<std::vector<std::string>, RestError> parse_in_list(const std::string& value) {
    if (value.size() < 2 || value.front() != '(' || value.back() != ')') {
        return std::unexpected(
            pgrst::parse_failure("failed to parse filter (in." + value + ")", "expected a list in ( )"));
    }
    std::vector<std::string> items;
    std::string inner = value.substr(1, value.size() - 2);
    if (inner.empty()) return items;
    std::size_t at = 0;
    // The bound is <= so that a trailing comma counts: for "a," the index reaches 2, the size, and
    // a last empty item is added.
    while (at <= inner.size()) {
        std::string item;
        // A quote is special only at the start of an item; further in, it is an ordinary
        // character.
        if (at < inner.size() && inner[at] == '"') {
            ++at;
            while (at < inner.size() && inner[at] != '"') {
                if (inner[at] == '\\' && at + 1 < inner.size()) ++at;
                item.push_back(inner[at++]);
            }
            ++at;
        } else {
            while (at < inner.size() && inner[at] != ',') item.push_back(inner[at++]);
        }
        items.push_back(item);
        if (at >= inner.size()) break;
        if (inner[at] != ',') return std::unexpected(pgrst::parse_failure("failed to parse filter (in." + value + ")"));
        ++at;
    }
    return items;
}

// Keeps names in the order given, duplicates included. Empty text gives an empty list.
std::expected<std::vector<std::string>, RestError> parse_column_list(const std::string& text) {
    std::vector<std::string> columns;
    Scanner scan(text);
    while (!scan.done()) {
        auto name = scan.identifier();
        if (!name) return std::unexpected(name.error());
        columns.push_back(*name);
        if (!scan.consume(",") && !scan.done()) return std::unexpected(scan.error("unexpected character"));
    }
    return columns;
}

// A repeated select, columns, on_conflict, limit or offset replaces the earlier one, while filters
// and order terms add up.
std::expected<QueryParts, RestError> parse_query_parts(const std::vector<std::pair<std::string, std::string>>& query,
                                                       const std::function<bool(const std::string&)>& is_rpc_arg) {
    QueryParts parts;
    for (const auto& [key, value] : query) {
        if (key == "select") {
            auto select = parse_select(value);
            if (!select) return std::unexpected(select.error());
            parts.select = std::move(*select);
            parts.has_select = true;
            continue;
        }
        if (key == "columns") {
            auto columns = parse_column_list(value);
            if (!columns) return std::unexpected(columns.error());
            parts.columns = std::move(*columns);
            continue;
        }
        if (key == "on_conflict") {
            auto columns = parse_column_list(value);
            if (!columns) return std::unexpected(columns.error());
            parts.on_conflict = std::move(*columns);
            continue;
        }
        // The function may be empty, and calling an empty std::function throws, hence the first
        // test. Coming after the three keys above but before the rest, it can claim an argument
        // named limit or order, but not one named select.
        if (is_rpc_arg && is_rpc_arg(key)) {
            parts.rpc_args.emplace_back(key, value);
            continue;
        }
        // Split "a.b.last" into the embed path "a.b" and the last segment; a
        // JSON path (->) belongs to the last segment.
        std::string head = key.substr(0, key.find("->"));
        // head is a prefix of key, so the index found in it is valid in key too. For
        // author.info->>city the dot is at 6, giving the path author and the last segment
        // info->>city.
        auto last_dot = head.rfind('.');
        std::string path = last_dot == std::string::npos ? "" : key.substr(0, last_dot);
        std::string last = last_dot == std::string::npos ? key : key.substr(last_dot + 1);
        bool negated_tree = false;
        if (path.ends_with("not") && (last == "or" || last == "and")) {
            negated_tree = true;
            // Removes "not" and the dot before it: author.not.or leaves author. For a plain not.or
            // the path is just "not", with no dot to drop, and becomes the root.
            path = path.size() > 3 ? path.substr(0, path.size() - 4) : "";
        }
        // Creates the entry on first use. The path is not compared with the embeds in select here,
        // so an entry may name one that was not selected.
        Modifiers& modifiers = parts.modifiers[path];
        if (last == "order") {
            auto order = parse_order(value);
            if (!order) return std::unexpected(order.error());
            // Appended, so terms of a later order parameter sort after those of an earlier one.
            modifiers.order.insert(modifiers.order.end(), order->begin(), order->end());
        } else if (last == "limit" || last == "offset") {
            auto number = parse_count(key, value);
            if (!number) return std::unexpected(number.error());
            (last == "limit" ? modifiers.limit : modifiers.offset) = *number;
        } else if (last == "or" || last == "and") {
            auto tree = parse_logic(value, last == "and", negated_tree);
            if (!tree) return std::unexpected(tree.error());
            // Trees and plain conditions share one list, in the order of the query string.
            modifiers.filters.emplace_back(std::move(*tree));
        } else {
            auto condition = parse_filter(last, value);
            if (!condition) return std::unexpected(condition.error());
            modifiers.filters.emplace_back(std::move(*condition));
        }
    }
    return parts;
}

}  // namespace plinthwick::backend
