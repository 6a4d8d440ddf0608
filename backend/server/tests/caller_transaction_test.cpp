/*
 * Checks how a caller's role, claims, search path and settings are put on a PostgreSQL connection,
 * and when they are sent again. caller_prelude sets them for one transaction; the session
 * functions set them for the session and compare them with a SessionMemory of what it carries. The
 * last test passes one SessionMemory through several CallerRoundTrips, each calling next for a
 * batch and then settle with its outcome, so every step there depends on the ones before. No
 * database is involved: the results are made by hand.
 */
#include "caller_transaction.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;
using plinthwick::Json;

// Role, claims, search path and settings reach PostgreSQL as bound
// parameters only: whatever a request carries never becomes SQL text.
TEST(CallerPrelude, BindsEveryValueAndSetsOnlyWhatIsGiven) {
    // Would close a quoted literal and add a statement if it were pasted into SQL, so a DROP in
    // the text gives that away.
    std::string hostile = "x', true); DROP TABLE t; --";
    CallerContext context{hostile, Json{{"sub", hostile}}, hostile, true, {{"request.path", hostile}}};
    PgStatement prelude = caller_prelude(context);
    EXPECT_EQ(prelude.sql.find("DROP"), std::string::npos);
    // The role takes one parameter, then claims, search path and request.path take a name and a
    // value each: 1 + 3 * 2 = 7. The read-only mode takes none, so it shows in the SQL text.
    ASSERT_EQ(prelude.params.size(), 7u);
    EXPECT_EQ(prelude.params[0], hostile);
    EXPECT_EQ(prelude.params[1], "request.jwt.claims");
    // Parsed back from JSON, so the check does not depend on how the quotes in it are escaped.
    EXPECT_EQ(Json::parse(*prelude.params[2])["sub"], hostile);
    EXPECT_EQ(prelude.params[3], "search_path");
    EXPECT_EQ(prelude.params[5], "request.path");
    EXPECT_NE(prelude.sql.find("transaction_read_only"), std::string::npos);

    PgStatement role_only = caller_prelude({"plinthwick_auth"});
    // The last argument of set_config, true, limits the value to the transaction; the session
    // prelude below passes false.
    EXPECT_EQ(role_only.sql, "SELECT set_config('role', $1, true)");
    EXPECT_EQ(role_only.params, (std::vector<PgParam>{"plinthwick_auth"}));
}

// At session level every setting has a value, so nothing of an earlier
// caller's is left for the next; a session is given what it lacks only.
TEST(SessionSettingsTest, EveryNameOnceWithTheValueTheSessionEndsWith) {
    CallerContext anon{"anon", Json(), "public", true, {{"request.path", "/a"}, {"request.path", "/b"}}};
    // The repeated request.path appears once, with its later value, and absent claims become an
    // empty string instead of being left out.
    EXPECT_EQ(caller_session_settings(anon), (SessionSettings{{"role", "anon"},
                                                              {"request.jwt.claims", ""},
                                                              {"search_path", "public"},
                                                              {"request.path", "/b"},
                                                              {"default_transaction_read_only", "on"}}));
}

TEST(SessionSettingsTest, ChangesAreWhatTheSessionLacks) {
    SessionSettings wanted{{"role", "anon"}, {"request.path", "/b"}};
    struct Case {
        const char* name;
        SessionMemory session;
        SessionSettings changes;
    };
    // A settled session is sent just the values that differ, and a name it has but the caller does
    // not want is set to empty. An unsettled one gets all wanted values whatever it remembers, and
    // its leftover names are cleared too.
    std::vector<Case> cases{
        {"settled on the same", {wanted, true}, {}},
        {"unsettled (work that did not commit)", {wanted, false}, wanted},
        {"fresh", {}, wanted},
        {"one value differs", {{{"role", "anon"}, {"request.path", "/a"}}, true}, {{"request.path", "/b"}}},
        {"a name the last caller set", {{{"role", "anon"}, {"request.path", "/b"}, {"x", "1"}}, true}, {{"x", ""}}},
        {"unsettled, with a name of the last caller",
         {{{"role", "authenticated"}, {"x", "1"}}, false},
         {{"role", "anon"}, {"request.path", "/b"}, {"x", ""}}},
    };
    for (const auto& test : cases) EXPECT_EQ(session_changes(wanted, test.session), test.changes) << test.name;
}

TEST(SessionSettingsTest, PreludeBindsEveryNameAndValue) {
    std::string hostile = "x', false); RESET ROLE; --";
    PgStatement prelude = session_prelude({{"role", "anon"}, {"request.path", hostile}}, true);
    // The settings stay with the session, while read-only mode is set for the transaction alone.
    // With no settings to send, as in the last check, that one call remains.
    EXPECT_EQ(prelude.sql,
              "SELECT set_config($1, $2, false), set_config($3, $4, false), "
              "set_config('transaction_read_only', 'on', true)");
    EXPECT_EQ(prelude.params, (std::vector<PgParam>{"role", "anon", "request.path", hostile}));
    EXPECT_EQ(session_prelude({{"role", "anon"}}, false).sql, "SELECT set_config($1, $2, false)");
    EXPECT_EQ(session_prelude({}, true).sql, "SELECT set_config('transaction_read_only', 'on', true)");
}

// Which statements a caller's transaction sends on a connection, given what
// its session carries, and what the connection remembers afterwards.
TEST(SessionRoundTrips, PreludeOnlyWhenTheSessionLacksTheCallerAndMemoryOnlyAfterCommit) {
    auto sqls = [](const CallerRoundTrips::Batch& batch) {
        std::vector<std::string> out;
        // 17 characters are just "SELECT set_config", which cuts off the parameters; "BEGIN READ
        // WRITE" has 16 and stays whole.
        for (const auto& statement : batch.statements) out.push_back(statement.sql.substr(0, 17));
        return out;
    };
    auto answered = [](std::size_t count) {
        std::vector<PgResult> results;
        // The results carry no answer; what counts is one for each statement of the batch.
        for (std::size_t i = 0; i < count; ++i) results.emplace_back(nullptr);
        return std::expected<std::vector<PgResult>, PgError>(std::move(results));
    };
    PgStatement query{"SELECT 1", {}};
    CallerContext writer{"authenticated", Json{{"sub", "a"}}, "public", false, {}};
    SessionMemory memory;

    // a write on a fresh session: its mode is named, as the session's default is not known
    CallerRoundTrips first(writer, caller_session_settings(writer), memory);
    auto batch = first.next({query}, true);
    ASSERT_TRUE(batch);
    EXPECT_EQ(sqls(*batch), (std::vector<std::string>{"BEGIN READ WRITE", "SELECT set_config", "SELECT 1", "COMMIT"}));
    // Sending the batch does not settle the memory; that waits for settle to hear of success.
    EXPECT_FALSE(memory.settled);
    ASSERT_TRUE(first.settle(*batch, answered(4), true));
    EXPECT_TRUE(memory.settled);
    EXPECT_EQ(memory.settings, caller_session_settings(writer));

    // the same caller again: only its statement
    CallerRoundTrips again(writer, caller_session_settings(writer), memory);
    batch = again.next({query}, true);
    ASSERT_TRUE(batch);
    // The session already has every setting, and PostgreSQL runs a lone statement as its own
    // transaction, so BEGIN and COMMIT drop out as well.
    EXPECT_EQ(sqls(*batch), (std::vector<std::string>{"SELECT 1"}));
    ASSERT_TRUE(again.settle(*batch, answered(1), true));

    // another caller whose work fails: the session is set again next time
    CallerContext reader{"anon", Json(), "public", true, {}};
    CallerRoundTrips failing(reader, caller_session_settings(reader), memory);
    batch = failing.next({query}, true);
    ASSERT_TRUE(batch);
    EXPECT_EQ(sqls(*batch), (std::vector<std::string>{"SELECT set_config", "SELECT 1"}));
    EXPECT_FALSE(failing.settle(*batch, std::unexpected(PgError{"XX000", "failed", "", ""}), true));
    EXPECT_FALSE(memory.settled);
    CallerRoundTrips after_failure(writer, caller_session_settings(writer), memory);
    // With false the batch has no COMMIT. A rollback could still undo the settings, so the memory
    // stays unsettled although all three statements succeeded.
    batch = after_failure.next({query}, false);
    ASSERT_TRUE(batch);
    EXPECT_EQ(sqls(*batch), (std::vector<std::string>{"BEGIN READ WRITE", "SELECT set_config", "SELECT 1"}));
    ASSERT_TRUE(after_failure.settle(*batch, answered(3), false));
    EXPECT_FALSE(memory.settled) << "not committed yet";
}
