/*
 * Covers the rules for the application's own scheme: which addresses belong to its origin, where a
 * navigation may go, and how links and paths are turned into each other. app_link_path() takes an
 * opened link to a path of the page and app_url_for_path() takes a window's path to a full
 * address. Both refuse input that could lead off the origin.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/origin.hpp"

namespace plinthwick::shell {
namespace {

TEST(OriginTest, OnlyTheApplicationsOwnOriginCounts) {
    for (const char* uri :
         {"plinthwick://app", "plinthwick://app/", "plinthwick://app/index.html?x=1", "plinthwick://app#top"}) {
        EXPECT_TRUE(is_app_origin(uri)) << uri;
    }
    // "application" and "app.evil" begin with "app", so a plain prefix comparison would accept
    // them; the host has to end where "app" does, and a port makes another origin.
    for (const char* uri : {"plinthwick://application/", "plinthwick://app.evil/", "plinthwick://app:8080/",
                            "plinthwick://other/", "http://app/", "https://plinthwick.app/", "about:blank", ""}) {
        EXPECT_FALSE(is_app_origin(uri)) << uri;
    }
}

TEST(OriginTest, NavigationStaysOnTheOriginAndWebLinksGoToTheBrowser) {
    using enum NavigationVerdict;
    // A blob address is judged by the origin inside it. The scheme is read without regard to case,
    // so "HTTP:" goes to the browser too, while mailto is refused and not passed on.
    for (auto [uri, verdict] : std::vector<std::pair<const char*, NavigationVerdict>>{
             {"plinthwick://app/board-window?boardWindow=1", Allow},
             {"about:blank", Allow},
             {"blob:plinthwick://app/3f2a", Allow},
             {"data:text/plain,hi", Allow},
             {"https://example.com/", OpenExternally},
             {"HTTP://example.com/", OpenExternally},
             {"file:///etc/passwd", Refuse},
             {"plinthwick://other/", Refuse},
             {"blob:https://example.com/1", Refuse},
             {"javascript:alert(1)", Refuse},
             {"mailto:a@b.c", Refuse},
         }) {
        EXPECT_EQ(judge_navigation(uri), verdict) << uri;
    }
}

TEST(OriginTest, OpenedLinksBecomePathsOfThePage) {
    // Query, fragment and percent escapes come through unchanged, and a missing path becomes "/".
    // A path starting with two slashes is refused because, resolved as a relative address, it
    // would name a host.
    std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"plinthwick://app/accept-invite?token=a%2Fb", "/accept-invite?token=a%2Fb"},
        {"plinthwick://app/reset-password#access_token=x&type=recovery",
         "/reset-password#access_token=x&type=recovery"},
        {"plinthwick://app", "/"},
        {"plinthwick://app?x=1", "/?x=1"},
        {"plinthwick://app//evil.io/", std::nullopt},
        {"plinthwick://apps/x", std::nullopt},
        {"plinthwick://app/x\ny", std::nullopt},
        {"https://app/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(app_link_path(uri), path) << uri;
}

TEST(OriginTest, WindowUrlsArePathsOfTheOrigin) {
    EXPECT_EQ(app_url_for_path("/board-window?boardWindow=a"), "plinthwick://app/board-window?boardWindow=a");
    // An empty result means refusal. The path needs exactly one leading slash and may hold neither
    // a line break nor a backslash.
    for (const char* path : {"", "board-window", "//evil.com/x", "https://example.com/", "/a\nb", "/a\\b"}) {
        EXPECT_EQ(app_url_for_path(path), "") << path;
    }
}

}  // namespace
}  // namespace plinthwick::shell
