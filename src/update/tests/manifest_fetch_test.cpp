/*
 * Runs fetch_release_manifest against a FileServer on loopback. A test starts its server first and
 * then points PLINTHWICK_RELEASE_BASE_URL at it, because the address accepted for the manifest
 * follows from that variable. The server's request count shows whether a refusal or a redirect
 * cost any traffic.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "env/tests/file_server.hpp"
#include "update/manifest_fetch.hpp"
#include "update/release_source.hpp"

namespace plinthwick::update {
namespace {

using env::test_support::FileServer;
using Files = std::map<std::string, std::string>;

class ManifestFetch : public ::testing::Test {
protected:
    void point_at(const FileServer& server) {
        ::setenv("PLINTHWICK_RELEASE_BASE_URL", (server.url() + "/apps/").c_str(), 1);
    }
    // The variable belongs to the whole process, so it must not outlive the test that set it.
    void TearDown() override { ::unsetenv("PLINTHWICK_RELEASE_BASE_URL"); }
};

TEST_F(ManifestFetch, OnlyTheManifestAddressMayBeRead) {
    FileServer server(Files{{"/apps/latest.json", R"({"version":"0.3.0","platforms":{}})"}});
    point_at(server);
    const std::string base = server.url() + "/apps/";
    // A query, another file, a subfolder, another host and an empty address: being close to the
    // manifest's address is not enough.
    for (const std::string& url : {base + "latest.json?x=1", base + "other.json", base + "sub/latest.json",
                                   std::string{"http://127.0.0.2:1/apps/latest.json"}, std::string{}}) {
        auto fetched = fetch_release_manifest(url);
        ASSERT_FALSE(fetched) << url;
        EXPECT_EQ(fetched.error(), "URL manifest non consentito") << url;
    }
    // Counted before the permitted fetch below, which would raise it.
    EXPECT_EQ(server.requests(), 0);
    auto fetched = fetch_release_manifest(base + "latest.json");
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(*fetched, R"({"version":"0.3.0","platforms":{}})");
}

TEST_F(ManifestFetch, TheSizeLimitIsExactlyTwoHundredFiftySixKibibytes) {
    // The limit is inclusive: manifest_byte_limit bytes pass, one more fails.
    for (std::size_t size : {manifest_byte_limit, manifest_byte_limit + 1}) {
        FileServer server(Files{{"/apps/latest.json", std::string(size, ' ')}});
        point_at(server);
        auto fetched = fetch_release_manifest(manifest_url());
        if (size == manifest_byte_limit) {
            ASSERT_TRUE(fetched) << fetched.error();
            EXPECT_EQ(fetched->size(), size);
        } else {
            ASSERT_FALSE(fetched);
            EXPECT_EQ(fetched.error(), "Manifest troppo grande");
        }
    }
}

TEST_F(ManifestFetch, ARedirectOrAnErrorStatusIsNotFollowedAndNamesTheStatus) {
    FileServer target(Files{{"/apps/latest.json", "{}"}});
    FileServer moved(Files{}, {{"/apps/latest.json", target.url() + "/apps/latest.json"}});
    point_at(moved);
    auto redirected = fetch_release_manifest(manifest_url());
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.error(), "Manifest non disponibile (301)");
    // Reaching the second server would mean the 301 had been followed.
    EXPECT_EQ(target.requests(), 0);

    FileServer empty(Files{});
    point_at(empty);
    auto missing = fetch_release_manifest(manifest_url());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Manifest non disponibile (404)");
}

}  // namespace
}  // namespace plinthwick::update
