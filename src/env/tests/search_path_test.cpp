/*
 * Compares the complete search path built from a home folder, a cargo folder, an inherited PATH
 * and the chosen node binary, so both order and duplicates are checked.
 */
#include <gtest/gtest.h>

#include "env/search_path.hpp"

using plinthwick::env::enrich_path;
using plinthwick::env::SearchPathInputs;

TEST(EnrichPath, BuildsTheFixedListBeforeTheInheritedPath) {
    struct Case {
        const char* name;
        SearchPathInputs inputs;
        const char* node;
        std::string expected;
    };
    const std::string fixed_tail = "/h/.cargo/bin:/h/go/bin:/h/.volta/bin:/h/.asdf/shims";
    // A folder is kept at its first position: in the third case node's own folder leads, its later
    // repeats vanish and just /usr/bin is left to append. A cargo folder containing a colon cannot
    // be one PATH entry, so the inherited path comes back unchanged, without node's folder.
    const Case cases[] = {
        {"path unset",
         {"/h", std::nullopt, std::nullopt},
         "/n/bin/node",
         "/n/bin:/opt/homebrew/bin:/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/h/.local/bin:" + fixed_tail},
        {"cargo home same as default",
         {"/h", "/h/.cargo", std::nullopt},
         "/n/bin/node",
         "/n/bin:/opt/homebrew/bin:/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/h/.local/bin:" + fixed_tail},
        {"repeats dropped, trailing slash too",
         {"/h", std::nullopt, "/usr/local/bin/:/usr/bin:/opt/homebrew/bin"},
         "/usr/local/bin/node",
         "/usr/local/bin:/opt/homebrew/bin:/home/linuxbrew/.linuxbrew/bin:/h/.local/bin:" + fixed_tail + ":/usr/bin"},
        {"colon in cargo home", {"/h", "/a:b", "/usr/bin:/bin"}, "/n/bin/node", "/usr/bin:/bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(enrich_path(c.node, c.inputs), c.expected) << c.name;
    }
}
