#include "caller_transaction.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;
using plinthwick::Json;

// Role, claims, search path and settings reach PostgreSQL as bound
// parameters only: whatever a request carries never becomes SQL text.
TEST(CallerPrelude, BindsEveryValueAndSetsOnlyWhatIsGiven) {
    std::string hostile = "x', true); DROP TABLE t; --";
    CallerContext context{hostile, Json{{"sub", hostile}}, hostile, true, {{"request.path", hostile}}};
    PgStatement prelude = caller_prelude(context);
    EXPECT_EQ(prelude.sql.find("DROP"), std::string::npos);
    ASSERT_EQ(prelude.params.size(), 7u);
    EXPECT_EQ(prelude.params[0], hostile);
    EXPECT_EQ(prelude.params[1], "request.jwt.claims");
    EXPECT_EQ(Json::parse(*prelude.params[2])["sub"], hostile);
    EXPECT_EQ(prelude.params[3], "search_path");
    EXPECT_EQ(prelude.params[5], "request.path");
    EXPECT_NE(prelude.sql.find("transaction_read_only"), std::string::npos);

    PgStatement role_only = caller_prelude({"plinthwick_auth"});
    EXPECT_EQ(role_only.sql, "SELECT set_config('role', $1, true)");
    EXPECT_EQ(role_only.params, (std::vector<PgParam>{"plinthwick_auth"}));
}
