/*
 * Runs the readers of an incoming REST request over tables of inputs: Prefer, Range and Accept
 * headers, query strings, operator names and JSON text. The readers fail in different ways:
 * unreadable Prefer items are ignored, an unreadable Range gives no range, and a bad query string
 * or Accept header gives an error with a status and a code. Query strings pass through parse_query
 * first and its pairs then go to parse_query_parts, as one chain. Many rows are oversized, cut
 * short or not valid UTF-8, and the limits are tested on both sides of the boundary.
 */
#include "rest_operators.hpp"
#include "rest_query.hpp"
#include "rest_request.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;

namespace {

// Builds the deeply nested inputs below. A count of zero or less gives an empty string, so
// nested_logic at depth 1 would hold no inner `and(`.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

TEST(RestPrefer, ReadsKnownItemsAndIgnoresTheRest) {
    struct Case {
        std::string header;
        // `count` is a plain flag: exact, planned and estimated all set it, and none leaves it
        // unset.
        bool representation, count, missing_default, strict;
        std::string resolution;
        // Set only when the whole value is a number that fits: `5x`, an empty value and a
        // twenty-digit number leave it empty, and do not become 5, 0 or a clamped maximum.
        std::optional<long> max_affected;
    };
    // Items are separated by commas with optional blanks around them, and names match by exact
    // case, so the upper-case row sets nothing. An unreadable item does not raise an error.
    std::vector<Case> cases = {
        {"", false, false, false, false, "", std::nullopt},
        {"return=representation,count=exact", true, true, false, false, "", std::nullopt},
        {"  return=representation ,  count=planned  ", true, true, false, false, "", std::nullopt},
        {"count=estimated", false, true, false, false, "", std::nullopt},
        {"resolution=merge-duplicates,missing=default", false, false, true, false, "merge-duplicates", std::nullopt},
        {"handling=strict, max-affected=5", false, false, false, true, "", 5},
        {"max-affected=99999999999999999999", false, false, false, false, "", std::nullopt},
        {"max-affected=5x", false, false, false, false, "", std::nullopt},
        {"max-affected=", false, false, false, false, "", std::nullopt},
        {"count=\xff\xfe", false, false, false, false, "", std::nullopt},
        {",,, ,", false, false, false, false, "", std::nullopt},
        {"return=minimal,count=none", false, false, false, false, "", std::nullopt},
        {"RETURN=REPRESENTATION", false, false, false, false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        Preferences preferences = parse_prefer(c.header);
        EXPECT_EQ(preferences.representation, c.representation) << c.header;
        EXPECT_EQ(preferences.count, c.count) << c.header;
        EXPECT_EQ(preferences.missing_default, c.missing_default) << c.header;
        EXPECT_EQ(preferences.strict, c.strict) << c.header;
        EXPECT_EQ(preferences.resolution, c.resolution) << c.header;
        EXPECT_EQ(preferences.max_affected, c.max_affected) << c.header;
    }
}

TEST(RestRange, ReadsOffsetAndLimitWithoutOverflow) {
    struct Case {
        std::string header;
        std::optional<long> offset;
        std::optional<long> limit;
    };
    // Both ends of a range are inclusive, so the limit is last - first + 1: `10-19` gives 10 and
    // `7-7` gives 1. An unreadable start drops the whole range, while an unreadable or too large
    // end drops only the limit. From 1 to the largest 64-bit value the count is
    // 9223372036854775807 and still fits; from 0 it would be one more.
    std::vector<Case> cases = {
        {"0-9", 0, 10},
        {"10-19", 10, 10},
        {"10-", 10, std::nullopt},
        {"5-2", 5, std::nullopt},  // an empty range keeps only its start
        {"7-7", 7, 1},
        {"", std::nullopt, std::nullopt},
        {"items", std::nullopt, std::nullopt},
        {"-5", std::nullopt, std::nullopt},
        {"x-1", std::nullopt, std::nullopt},
        {"99999999999999999999-1", std::nullopt, std::nullopt},
        {"0-99999999999999999999", 0, std::nullopt},
        {"0-9223372036854775807", 0, std::nullopt},  // its count would not fit a long
        {"1-9223372036854775807", 1, 9223372036854775807L},
        {"-9223372036854775807-9223372036854775807", std::nullopt, std::nullopt},
        {"\xff-\xfe", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto range = parse_range(c.header);
        ASSERT_EQ(range.has_value(), c.offset.has_value()) << c.header;
        // The assertion above has already matched an absent range with a row that expects none, so
        // there is nothing left to compare.
        if (!range) continue;
        EXPECT_EQ(range->offset, *c.offset) << c.header;
        EXPECT_EQ(range->limit, c.limit) << c.header;
    }
}

TEST(RestQueryParts, SplitsSelectFiltersOrderAndPaging) {
    auto parts = parse_query_parts(parse_query("select=id,author:authors(name)&id=gt.3&authors.name=like.A*"
                                               "&or=(id.eq.1,id.eq.2)&order=id.desc.nullslast&limit=5&offset=10"
                                               "&authors.limit=1&columns=id,name&on_conflict=id"),
                                   nullptr);
    ASSERT_TRUE(parts.has_value()) << parts.error().message;
    EXPECT_TRUE(parts->has_select);
    ASSERT_EQ(parts->select.size(), 2u);
    const auto& root = parts->modifiers.at("");
    // These are `id=gt.3` and the whole `or` tree, which counts as one filter. The `authors.name`
    // filter belongs to the embed and is not counted here.
    EXPECT_EQ(root.filters.size(), 2u);
    ASSERT_EQ(root.order.size(), 1u);
    EXPECT_TRUE(root.order[0].descending);
    EXPECT_EQ(root.order[0].nulls_first, false);
    EXPECT_EQ(root.limit, 5);
    EXPECT_EQ(root.offset, 10);
    // Modifiers are filed under the prefix written in the query, `authors`, although the select
    // list renames that embed to `author`.
    const auto& embed = parts->modifiers.at("authors");
    EXPECT_EQ(embed.filters.size(), 1u);
    EXPECT_EQ(embed.limit, 1);
    EXPECT_EQ(parts->columns, (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(parts->on_conflict, (std::vector<std::string>{"id"}));
}

TEST(RestQueryParts, GetCallArgumentsAreClaimedBeforeFilters) {
    // The callback decides which keys are call arguments. `a=1` carries no operator and would be
    // refused as a filter, so it has to be claimed first; `b=eq.2` is not claimed and stays a
    // filter.
    auto parts =
        parse_query_parts(parse_query("a=1&b=eq.2&select=x"), [](const std::string& key) { return key == "a"; });
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->rpc_args.size(), 1u);
    EXPECT_EQ(parts->rpc_args[0].second, "1");
    EXPECT_EQ(parts->modifiers.at("").filters.size(), 1u);
}

// Hostile query strings: each is answered with a parse error record, never
// an exception or a crash, and the accepted ones keep their bytes as names
// (checked and quoted later, never spliced).
TEST(RestQueryParts, HostileInputsAreRefusedOrKeptAsData) {
    struct Case {
        std::string query;
        bool accepted;
    };
    // Path indexes must fit a signed 32-bit integer: 3000000000 and -2147483649 lie outside it,
    // while -1 is a valid index. A modifier is checked against its operator, so `eq(foo)` fails
    // where `fts(english)` passes. A trailing comma in `order` is tolerated after a real term, but
    // a comma alone is not.
    std::vector<Case> cases = {
        {"select=id->99999999999999999999", false},
        {"select=data->3000000000", false},
        {"select=data->-2147483649", false},
        {"select=data->-1", true},
        {"select=%FF%FE", true},
        {"select=id;drop table x", false},
        {"select=id::text;drop", false},
        {"select=id::", false},
        {"select=a(b(c(", false},
        {"select=))", false},
        {"select=*,*", true},
        {"select=a:b:c", false},
        {"select=count()", true},     // an embed of "count", refused by the plan
        {"select=id.sum()", true},    // an aggregate: refused later unless enabled
        {"select=id.drop()", false},  // only the known aggregates
        {"select=id::text;drop.sum()", false},
        {"select=\"unterminated", false},
        {"id=eq", false},
        {"id=nope.1", false},
        {"id=eq(foo).1", false},
        {"id=fts(english).a", true},
        {"id=like(any).{a*,b*}", true},
        {"id=in.(1,2", true},  // the list is read when the SQL is built
        {"or=id.eq.1", false},
        {"or=(id.eq.1", false},
        {"or=(id.eq.1))", false},
        {"or=()", false},
        {"not.or=(a.eq.1,b.not.eq.2)", true},
        {"order=id.sideways", false},
        {"order=id.desc,", true},
        {"order=,", false},
        {"limit=-1", false},
        {"limit=99999999999999999999", false},
        {"offset=1e3", false},
        {"limit=%FF", false},
        {"a%FF.b=eq.1", true},
        {"%00=eq.1", false},
    };
    for (const auto& c : cases) {
        auto parts = parse_query_parts(parse_query(c.query), nullptr);
        EXPECT_EQ(parts.has_value(), c.accepted) << c.query;
        if (!parts) {
            // A refused query is the client's mistake, so every refusal in the table must carry
            // 400 and not a server error.
            EXPECT_EQ(parts.error().status, 400) << c.query;
        }
    }
}

// Nesting is bounded: a hostile query as deep as a request's headers allow
// is refused rather than exhausting the stack of the thread reading it.
TEST(RestQueryParts, NestingIsBounded) {
    // Depth 2 gives `select=a(a(id))`.
    auto nested_select = [](int depth) { return "select=" + repeated("a(", depth) + "id" + repeated(")", depth); };
    // The outer `or=(` is itself one level, hence depth - 1 inner groups but depth closing
    // parentheses: depth 2 gives `or=(and(id.eq.1))`.
    auto nested_logic = [](int depth) {
        return "or=(" + repeated("and(", depth - 1) + "id.eq.1" + repeated(")", depth);
    };
    // 64 levels is the deepest nesting accepted and 65 the first refused. The very deep queries
    // show that the reader stops at the bound and does not recurse to the end first.
    EXPECT_TRUE(parse_query_parts(parse_query(nested_select(64)), nullptr).has_value());
    EXPECT_TRUE(parse_query_parts(parse_query(nested_logic(64)), nullptr).has_value());
    for (std::string query : {nested_select(65), nested_logic(65), nested_select(16000), nested_logic(8000)}) {
        auto parts = parse_query_parts(parse_query(query), nullptr);
        // Only the start of the query goes into the failure message, since the longest one is
        // about 48,000 characters.
        ASSERT_FALSE(parts.has_value()) << query.substr(0, 40);
        EXPECT_EQ(parts.error().code, "PGRST100");
    }
}

TEST(RestOperators, TheParserAcceptsExactlyTheOperatorTable) {
    for (std::string name :
         {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "match", "imatch", "is",    "isdistinct", "in",
          "cs", "cd",  "ov", "sl",  "sr", "nxr", "nxl",  "adj",   "fts",   "plfts",  "phfts", "wfts"}) {
        const FilterOperator* op = find_operator(name);
        ASSERT_NE(op, nullptr) << name;
        auto condition = parse_filter("col", name + ".x");
        ASSERT_TRUE(condition.has_value()) << name;
        // Compares pointers, not names: the condition must refer to the very table entry that
        // find_operator returns.
        EXPECT_EQ(condition->op, op);
    }
    // Lookup is by exact case, and an empty name finds nothing.
    EXPECT_EQ(find_operator("EQ"), nullptr);
    EXPECT_EQ(find_operator(""), nullptr);
}

TEST(WireJson, RefusesNestingBeyondTheBoundAndKeepsStringsAsData) {
    auto nested = [](int depth) { return repeated("[", depth) + repeated("]", depth); };
    // The bound is inclusive: an array nested exactly wire_json_max_depth deep is read and one
    // level more is refused. Refusal arrives as a discarded value, which callers have to test for.
    EXPECT_FALSE(parse_wire_json(nested(wire_json_max_depth)).is_discarded());
    EXPECT_TRUE(parse_wire_json(nested(wire_json_max_depth + 1)).is_discarded());
    EXPECT_TRUE(parse_wire_json(nested(100000)).is_discarded());
    // brackets inside strings, escaped quotes included, are not nesting
    std::string quoted = "[\"" + repeated("[{", 1000) + "\\\"" + repeated("[", 1000) + "\"]";
    // The real depth is 1, although the string holds 3000 opening brackets. The escaped quote in
    // the middle matters: a scan that took it for the end of the string would count the 1000
    // brackets after it as nesting.
    EXPECT_FALSE(parse_wire_json(quoted).is_discarded());
    EXPECT_TRUE(parse_wire_json("{\"a\":").is_discarded());
}

TEST(RestAccept, ChoosesTheFirstOfferedTypeByQuality) {
    struct Case {
        std::string accept;
        std::optional<MediaKind> kind;  // none: refused with 406
        bool strip_nulls = false;
    };
    std::vector<Case> cases = {
        {"", MediaKind::json},
        {"*/*", MediaKind::json},
        {"application/json, text/plain", MediaKind::json},
        {"application/vnd.pgrst.object+json", MediaKind::object},
        {"application/vnd.pgrst.object+json;nulls=stripped", MediaKind::object, true},
        {"text/csv", MediaKind::csv},
        {"text/html, application/json;q=0.5", MediaKind::json},
        {"text/csv;q=0.2, application/geo+json", MediaKind::geojson},
        {"application/json;q=0, text/csv", MediaKind::csv},
        {"text/html", std::nullopt},
        {"application/xml, image/png", std::nullopt},
    };
    for (const auto& c : cases) {
        auto choice = choose_media(c.accept);
        if (!c.kind) {
            ASSERT_FALSE(choice) << c.accept;
            EXPECT_EQ(choice.error().code, "PGRST107");
            EXPECT_EQ(choice.error().status, 406);
            // A refusal holds no choice, so the checks on kind and strip_nulls must be skipped.
            continue;
        }
        ASSERT_TRUE(choice) << c.accept;
        EXPECT_EQ(choice->kind, *c.kind) << c.accept;
        EXPECT_EQ(choice->strip_nulls, c.strip_nulls) << c.accept;
    }
}

TEST(RestAccept, PlanOptionsComeOnlyFromTheKnownList) {
    // the options are written into the EXPLAIN statement, so nothing else may pass
    auto choice =
        choose_media("application/vnd.pgrst.plan+json; for=\"text/csv\"; options=analyze|verbose|drop table x|wal");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->kind, MediaKind::plan);
    EXPECT_TRUE(choice->plan_json);
    EXPECT_EQ(choice->plan_for, "text/csv");
    // The unknown option is dropped without refusing the request, and the known ones keep the
    // order in which they were sent.
    EXPECT_EQ(choice->plan_options, (std::vector<std::string>{"analyze", "verbose", "wal"}));
}
