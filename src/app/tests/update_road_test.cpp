// A per-user bundle of the application updates itself from a release server
// on loopback: the page asks for the install, the application quits, the new
// version is swapped in and started from the installed place.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app_process.hpp"
#include "env/tests/file_server.hpp"
#include "update/bundle_signature.hpp"

namespace plinthwick::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

constexpr const char* bundle_name = "Plinthwick-Office_9.0.0_linux-x86_64.tar.gz";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A bundle folder holding the fixture program under the installed name.
void make_bundle(const fs::path& folder, const std::string& version) {
    fs::create_directories(folder);
    fs::copy_file(PLINTHWICK_FIXTURE_APP, folder / "plinthwick-office", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "bundle.json")
        << R"({"format":"plinthwick-bundle-v1","version":")" << version << R"(","arch":"x86_64","managedBy":"user"})";
}

// The processes running the program at `path`.
std::vector<pid_t> running(const fs::path& path) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        auto exe = fs::read_symlink(entry.path() / "exe", error);
        if (!error && exe == path) found.push_back(pid);
    }
    return found;
}

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

TEST(UpdateRoad, ABundleDownloadsASignedReleaseQuitsAndComesBackAsTheNewVersion) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs ctest under xvfb-run)";
    if (std::string(PLINTHWICK_BUILD_SIGNING_KEY).empty()) GTEST_SKIP() << "built with an outside release key";
    AppProcess app;
    const fs::path target = app.dir() / ".local/lib/plinthwick-office";
    make_bundle(target, "0.0.1");

    // The release: the same program, marked as a newer version, signed with the build's key.
    const fs::path release = app.dir() / "release";
    make_bundle(release / "plinthwick-office", "9.0.0");
    const fs::path archive = app.dir() / bundle_name;
    ASSERT_EQ(
        std::system(("tar -czf '" + archive.string() + "' -C '" + release.string() + "' plinthwick-office").c_str()),
        0);
    auto described = update::describe_file(archive, bundle_name);
    ASSERT_TRUE(described) << described.error();
    std::ofstream(app.dir() / "statement") << update::signature_statement(*described);
    const std::string sign = "openssl pkeyutl -sign -rawin -inkey '" + std::string(PLINTHWICK_BUILD_SIGNING_KEY) +
                             "' -in '" + (app.dir() / "statement").string() + "' | base64 -w0 > '" +
                             (app.dir() / "signature").string() + "'";
    ASSERT_EQ(std::system(sign.c_str()), 0);
    env::test_support::FileServer server(
        Files{{std::string("/apps/") + bundle_name, read_file(archive)},
              {std::string("/apps/") + bundle_name + ".sig", read_file(app.dir() / "signature")}});

    app.set_program(target / "plinthwick-office");
    app.set_env("PLINTHWICK_RELEASE_BASE_URL", server.url() + "/apps/");
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_visible("main", true));
    ASSERT_TRUE(app.wait_until("return typeof window.__PLINTHWICK_SHELL__ === 'object'"));
    auto info = app.eval("return await __PLINTHWICK_SHELL__.invoke('desktop_update_info')");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ((*info)["installKind"], "bundle");
    EXPECT_EQ((*info)["releaseBaseUrl"], server.url() + "/apps");

    const std::string url = server.url() + "/apps/" + bundle_name;
    ASSERT_TRUE(app.eval("__PLINTHWICK_SHELL__.invoke('install_desktop_update', {url: '" + url + "', filename: '" +
                         bundle_name + "'}).catch((e) => console.error(e)); return true"));
    EXPECT_EQ(app.wait_exit(60s), 0);

    // The new copy is in place and running from there; the old one and the
    // scratch folders are gone once it stayed up.
    EXPECT_TRUE(eventually([&] { return read_file(target / "bundle.json").find("9.0.0") != std::string::npos; }, 30s));
    EXPECT_TRUE(eventually([&] { return !running(target / "plinthwick-office").empty(); }, 30s));
    EXPECT_TRUE(eventually(
        [&] { return std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()) == 1; },
        30s));
    for (pid_t pid : running(target / "plinthwick-office")) ::kill(pid, SIGTERM);
    EXPECT_TRUE(eventually([&] { return running(target / "plinthwick-office").empty(); }, 20s));
}

}  // namespace
}  // namespace plinthwick::testing
