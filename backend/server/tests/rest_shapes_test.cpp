/*
 * Tests the reuse of built read statements. A query string is parsed into a ReadPlan over one
 * fixed table; read_shape reduces the plan to a key that leaves out the bound values, and
 * ReadStatements keeps one entry per key for the schema cache it is given. Two things must hold
 * together: plans with equal keys can share SQL text, and each request still gets its own
 * parameters.
 */
#include "http_types.hpp"
#include "rest_shapes.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;

namespace {

// Each plan keeps the address of this table, so it has to outlive them all, which its static
// storage ensures.
const Table items{"public",
                  "items",
                  {{"id", "integer"}, {"name", "text"}, {"value", "integer"}, {"data", "jsonb"}},
                  {"id"},
                  {{"id"}}};

ReadPlan plan_of(const std::string& query) {
    // The callback claims no key as a call argument, so every pair is read as a filter or a
    // modifier.
    auto parts = parse_query_parts(parse_query(query), [](const std::string&) { return false; });
    EXPECT_TRUE(parts) << query;
    ReadPlan plan;
    plan.table = &items;
    // EXPECT does not stop the function, so a query that failed to parse falls back to empty parts
    // here and is not dereferenced.
    plan.parts = parts ? *parts : QueryParts{};
    return plan;
}

std::string key_of(const std::string& query) {
    auto shape = read_shape(plan_of(query));
    EXPECT_TRUE(shape) << query;
    return shape ? shape->key : "";
}

}  // namespace

TEST(RestShapes, ReadsDifferingOnlyInValuesShareAShape) {
    struct Case {
        std::string first, second;
        bool same;
    };
    // What reaches the SQL as a parameter may differ within a shape: compared values, the contents
    // of a non-empty `in` list and the text keys of a filter's path. What changes the statement's
    // text may not: operators, columns, array indexes, the word after `is`, and the select list
    // with its order.
    std::vector<Case> cases = {
        {"id=eq.1", "id=eq.2", true},
        {"id=eq.1", "id=neq.1", false},
        {"id=eq.1", "value=eq.1", false},
        {"id=eq.1", "id=not.eq.1", false},
        {"id=eq.1", "id=eq(any).{1}", false},
        {"name=like.a*", "name=like.bb*", true},
        {"name=in.(a,b)", "name=in.(c)", true},
        {"name=in.(a,b)", "name=in.()", false},
        {"name=is.null", "name=is.true", false},
        {"data->>a=eq.1", "data->>b=eq.1", true},
        {"data->>a=eq.1", "data->a=eq.1", false},
        {"data->0=eq.1", "data->1=eq.1", false},
        {"select=data->a", "select=data->b", false},
        {"or=(id.eq.1,name.eq.x)", "or=(id.eq.7,name.eq.y)", true},
        {"or=(id.eq.1,name.eq.x)", "and=(id.eq.1,name.eq.x)", false},
        {"limit=10&offset=5", "limit=20&offset=0", true},
        {"limit=10", "offset=10", false},
        {"order=id.asc", "order=id.desc", false},
        {"order=id.asc", "order=name.asc", false},
        {"select=id,name", "select=id", false},
        {"select=id,name", "select=name,id", false},
        {"select=id&id=eq.1", "select=id&id=eq.1&name=eq.x", false},
    };
    for (const auto& c : cases) {
        // The rows marked false guard against a key that is too coarse, which would hand one
        // request the SQL of another.
        EXPECT_EQ(key_of(c.first) == key_of(c.second), c.same) << c.first << " / " << c.second;
    }
}

TEST(RestShapes, CallsAndPlansAreNotKept) {
    ReadPlan call = plan_of("id=eq.1");
    call.call = CallPlan{};
    EXPECT_FALSE(read_shape(call));
    ReadPlan explained = plan_of("id=eq.1");
    explained.media.kind = MediaKind::plan;
    EXPECT_FALSE(read_shape(explained));
}

// The statement served from a shape's entry is the one the builder writes
// for the request itself.
TEST(RestShapes, KeptStatementEqualsTheBuiltOne) {
    auto schema = std::make_shared<const SchemaCache>();
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"id=eq.1", "id=eq.2"},
        {"select=id,name&name=like.a*&limit=5&offset=1", "select=id,name&name=like.*z&limit=9&offset=0"},
        {"name=in.(a,b)&value=gte.3", "name=in.(\"c,d\")&value=gte.4"},
        {"or=(id.eq.1,name.is.null)&data->>k=eq.v", "or=(id.eq.2,name.is.null)&data->>j=eq.w"},
    };
    for (const auto& [first, second] : pairs) {
        ReadStatements reads;
        // The first read fills the entry, and the second plan below is then answered from it.
        ASSERT_TRUE(reads.statement(plan_of(first), schema)) << first;
        ReadPlan plan = plan_of(second);
        auto kept = reads.statement(plan, schema);
        auto built = read_statement(plan, *schema);
        ASSERT_TRUE(kept && built) << second;
        EXPECT_EQ(kept->sql, built->sql) << second;
        // The parameters must come from the second plan; any left over from the first would select
        // the wrong rows.
        EXPECT_EQ(kept->params, built->params) << second;
        // One entry proves that the second read reused the first. With two, the comparisons above
        // would say nothing about reuse.
        EXPECT_EQ(reads.size(), 1u) << second;
    }
}

TEST(RestShapes, ANewSchemaCacheStartsOver) {
    ReadStatements reads;
    auto before = std::make_shared<const SchemaCache>();
    ASSERT_TRUE(reads.statement(plan_of("id=eq.1"), before));
    ASSERT_TRUE(reads.statement(plan_of("name=eq.x"), before));
    EXPECT_EQ(reads.size(), 2u);
    // Both caches are empty and equal in content, so what counts is that this is another object.
    // `before` is still held, so the two cannot share an address.
    auto after = std::make_shared<const SchemaCache>();
    ASSERT_TRUE(reads.statement(plan_of("id=eq.1"), after));
    // Both earlier entries are gone and only the read just made is kept.
    EXPECT_EQ(reads.size(), 1u);
}
