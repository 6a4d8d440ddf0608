/*
 * Checks that the home folder comes from HOME, then USERPROFILE, then ".", and that the repository
 * root is the checkout the build was made from.
 */
#include "desktop/paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace plinthwick::desktop {
namespace {

using testing::ScopedEnvironment;

struct HomeCase {
    const char* home;
    const char* profile;
    std::string expected;
};

TEST(HomeDir, HomeThenUserProfileThenCurrentFolder) {
    // An empty HOME still counts as set and gives an empty path, with no fallback. One that is not
    // valid UTF-8 is passed over as if unset. Blanks around a value are kept.
    const std::vector<HomeCase> cases = {
        {"/home/anna", "/profile", "/home/anna"},
        {"  /home/spaced ", nullptr, "  /home/spaced "},
        {"", "/profile", ""},
        {nullptr, "/profile", "/profile"},
        {"\xff/home", "/profile", "/profile"},
        {nullptr, "\xff", "."},
        {nullptr, nullptr, "."},
    };
    for (const HomeCase& c : cases) {
        SCOPED_TRACE(std::string{"HOME="} + (c.home ? c.home : "(unset)"));
        // Both variables are overridden in each row, null meaning unset, so the values of whoever
        // runs the tests do not show through.
        ScopedEnvironment home{"HOME", c.home};
        ScopedEnvironment profile{"USERPROFILE", c.profile};
        EXPECT_EQ(home_dir(), std::filesystem::path{c.expected});
    }
}

TEST(RepoRoot, IsTheCheckoutThisWasBuiltFrom) {
    EXPECT_TRUE(std::filesystem::exists(repo_root() / "src/desktop/paths.cpp"));
    EXPECT_EQ(repo_root(), std::filesystem::path{PLINTHWICK_REPO_ROOT});
}

}  // namespace
}  // namespace plinthwick::desktop
