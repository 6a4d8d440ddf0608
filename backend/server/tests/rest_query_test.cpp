/*
 * Checks how the text of a REST query becomes structured data: select lists, filter conditions,
 * logic trees, order terms and whole parameter lists are parsed, and the results are compared
 * field by field. Each parser reports refusal through its result, so a test asserts that a value
 * is present before looking inside it. The last test turns to the writing side, where identifiers,
 * array literals and cast names are made ready for SQL text.
 */
#include "rest_query.hpp"
#include "rest_sql.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;

TEST(RestSelect, ParsesRenamesCastsPathsAndEmbeds) {
    auto items = parse_select(
        "id,n:name,amount::text,data->a->>b,j:data->x->0,directors(id,last_name),actors!inner(first_name),"
        "nom:nominations!film_nominations_fkey(rank),c:countries!left(name),\"quoted col\"");
    // The lines below dereference the result and index up to item 9, so a failed parse or a wrong
    // count has to stop the test here.
    ASSERT_TRUE(items.has_value()) << items.error().message;
    ASSERT_EQ(items->size(), 10u);
    EXPECT_EQ((*items)[1].alias, "n");
    EXPECT_EQ((*items)[1].field.column, "name");
    EXPECT_EQ((*items)[2].cast, "text");
    // `data->a->>b` has no alias, so its output name is the last path key, b. Of its two steps
    // only the one after `->>` is read as text.
    EXPECT_EQ((*items)[3].field.output_name(), "b");
    EXPECT_TRUE((*items)[3].field.path[1].as_text);
    // A path step written as a number, the 0 in `data->x->0`, is an array index and not a key.
    EXPECT_TRUE((*items)[4].field.path[1].is_index);
    EXPECT_EQ((*items)[5].kind, SelectItem::Kind::embed);
    EXPECT_EQ((*items)[5].children.size(), 2u);
    EXPECT_TRUE((*items)[6].inner);
    // A word after `!` is a relationship hint unless it is a join word: `!inner` sets the flag on
    // item 6, and `!left` leaves it unset on item 8.
    EXPECT_EQ((*items)[7].hint, "film_nominations_fkey");
    EXPECT_EQ((*items)[7].embed_name(), "nom");
    EXPECT_FALSE((*items)[8].inner);
    EXPECT_EQ((*items)[9].field.column, "quoted col");
}

TEST(RestSelect, RefusesMalformedLists) {
    // In order: a trailing comma, an unclosed embed, a cast with no type, a stray closing
    // parenthesis and a second rename.
    for (std::string bad : {"id,", "rel(id", "a::", "x)", "a:b:c"}) {
        EXPECT_FALSE(parse_select(bad).has_value()) << bad;
    }
}

TEST(RestFilters, SplitsOperatorModifierAndValue) {
    struct Case {
        std::string value, op, modifier, rest;
        bool negated;
    };
    // Only the leading `not.`, the operator and its parenthesised modifier are split off. The rest
    // is kept as written, so `eq.a,b.c` gives the value `a,b.c`, with its comma and second dot.
    std::vector<Case> cases = {
        {"eq.a,b.c", "eq", "", "a,b.c", false},
        {"not.in.(1,2)", "in", "", "(1,2)", true},
        {"like(any).{a%,%b}", "like", "any", "{a%,%b}", false},
        {"plfts(english).cat dog", "plfts", "english", "cat dog", false},
        {"is.null", "is", "", "null", false},
    };
    for (const auto& c : cases) {
        auto condition = parse_filter("col", c.value);
        ASSERT_TRUE(condition.has_value()) << c.value;
        EXPECT_EQ(condition->op->name, c.op);
        EXPECT_EQ(condition->modifier, c.modifier);
        EXPECT_EQ(condition->value, c.rest);
        EXPECT_EQ(condition->negated, c.negated);
    }
    EXPECT_FALSE(parse_filter("col", "drop.x").has_value());
    EXPECT_FALSE(parse_filter("col", "eq").has_value());
    EXPECT_FALSE(parse_filter("col;drop", "eq.1").has_value());
}

TEST(RestFilters, ParsesNestedLogicTreesWithQuotedValues) {
    // The raw string needs the delimiter x because the text contains `)"`, which would end a plain
    // one early.
    auto tree = parse_logic(R"x((a.eq.1,and(b.gt.2,not.or(c.lt.3,d.in.(x,"y,z"))),e.eq."q,(r)"))x", false, false);
    ASSERT_TRUE(tree.has_value()) << tree.error().message << " " << tree.error().details.dump();
    ASSERT_EQ(tree->children.size(), 3u);
    const auto& inner = std::get<LogicTree>(tree->children[1]);
    EXPECT_TRUE(inner.is_and);
    const auto& negated = std::get<LogicTree>(inner.children[1]);
    EXPECT_TRUE(negated.negated);
    // An `in` list keeps its parentheses and quotes, while the quoted `eq` value below loses its
    // quotes.
    EXPECT_EQ(std::get<Condition>(negated.children[1]).value, R"x((x,"y,z"))x");
    EXPECT_EQ(std::get<Condition>(tree->children[2]).value, "q,(r)");
}

TEST(RestOrder, ReadsDirectionNullsAndRelatedTerms) {
    auto terms = parse_order("id.desc,name.asc.nullsfirst,x.asc.nullslast,section(name).asc,data->>k.desc");
    ASSERT_TRUE(terms.has_value());
    ASSERT_EQ(terms->size(), 5u);
    EXPECT_TRUE((*terms)[0].descending);
    EXPECT_EQ((*terms)[1].nulls_first, true);
    EXPECT_EQ((*terms)[2].nulls_first, false);
    EXPECT_EQ((*terms)[3].relation, "section");
    EXPECT_EQ((*terms)[4].field.path.size(), 1u);
    EXPECT_FALSE(parse_order("id.sideways").has_value());
}

TEST(RestQuery, AssignsModifiersToTheirEmbedPath) {
    auto parts = parse_query_parts({{"select", "*,rel(*)"},
                                    {"rel.name", "eq.x"},
                                    {"rel.order", "name.desc"},
                                    {"rel.limit", "2"},
                                    {"not.or", "(a.eq.1)"},
                                    {"limit", "5"},
                                    {"data->>k", "eq.v"}},
                                   nullptr);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->modifiers.at("rel").filters.size(), 1u);
    EXPECT_EQ(parts->modifiers.at("rel").limit, 2);
    EXPECT_EQ(parts->modifiers.at("").limit, 5);
    // The two root filters are the `not.or` tree and `data->>k`. The prefix `not.` is read as a
    // negation and not as an embed called "not".
    EXPECT_EQ(parts->modifiers.at("").filters.size(), 2u);
    EXPECT_TRUE(std::get<LogicTree>(parts->modifiers.at("").filters[0]).negated);
    EXPECT_FALSE(parse_query_parts({{"limit", "-1"}}, nullptr).has_value());
}

TEST(RestSql, QuotesIdentifiersAndCastsCannotCarrySql) {
    EXPECT_EQ(quote_ident("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(array_literal({"a", "b\"c", "d\\e"}), R"({"a","b\"c","d\\e"})");
    for (std::string good : {"text", "int4[]", "double precision"}) EXPECT_TRUE(checked_cast(good).has_value()) << good;
    // PostgreSQL takes no bound parameter in place of a type name, so a cast ends up in the
    // statement's text and is held to a strict form.
    for (std::string bad : {"int4 from pg_authid", "text)", "int;", "1abc"})
        EXPECT_FALSE(checked_cast(bad).has_value()) << bad;
}
