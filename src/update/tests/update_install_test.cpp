// The install of a new per-user bundle, against a release server on
// loopback: real archives, real signatures, the real swap script.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "env/child_process.hpp"
#include "env/sha256.hpp"
#include "env/tests/file_server.hpp"
#include "update/bundle_signature.hpp"
#include "update/update_install.hpp"

namespace plinthwick::update {
namespace {

namespace fs = std::filesystem;
using env::test_support::FileServer;
using Files = std::map<std::string, std::string>;

// Binary mode keeps archive bytes unchanged. A file that cannot be opened reads as an empty
// string, so a record that no program has written yet can be polled.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text,
                fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
}

// An Ed25519 key pair made for the test.
struct SigningKey {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            EVP_PKEY_free};

    std::string public_pem() const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key.get());
        char* data = nullptr;
        // The pointer refers to memory owned by the BIO, so the text is copied before the BIO is
        // freed.
        long size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<std::size_t>(size));
    }

    // Signs in one call and returns one line of base64. The digest argument stays null because
    // Ed25519 does its own hashing.
    std::string sign(const std::string& statement) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
        unsigned char signature[64];
        std::size_t length = sizeof signature;
        EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(statement.data()),
                       statement.size());
        // 64 signature bytes make 22 groups of four characters, so 88, and EVP_EncodeBlock adds a
        // terminating zero. The buffer holds these 89, and the resize cuts it to the 88 reported.
        std::string encoded(100, '\0');
        int written =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), signature, static_cast<int>(length));
        encoded.resize(static_cast<std::size_t>(written));
        return encoded + "\n";
    }
};

// A bundle whose program records its version in $UPDATE_TEST_OUT and stays
// up (or, as a broken release, exits at once).
void make_bundle(const fs::path& folder, const std::string& version, bool stays_up = true) {
    fs::create_directories(folder);
    write_file(folder / "bundle.json",
               R"({"format":"plinthwick-bundle-v1","version":")" + version + R"(","arch":"x86_64"})");
    // The shell writes its own pid beside the version and then execs sleep, which keeps that pid,
    // so the record names the process that stays up. The broken variant leaves the same record
    // before it exits.
    write_file(
        folder / "plinthwick-office",
        "#!/bin/sh\necho " + version + " $$ >> \"$UPDATE_TEST_OUT\"\n" + (stays_up ? "exec sleep 60\n" : "exit 3\n"),
        fs::perms::owner_all);
}

// Packs the bundle under a top folder plinthwick-office, where the installer expects it after
// unpacking. The version in the paths lets one test build several archives.
std::string archive_of(const fs::path& work, const std::string& version, bool stays_up = true) {
    fs::path source = work / ("source-" + version);
    make_bundle(source / "plinthwick-office", version, stays_up);
    fs::path archive = work / ("bundle-" + version + ".tar.gz");
    std::string command = "/bin/tar -czf '" + archive.string() + "' -C '" + source.string() + "' plinthwick-office";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_file(archive);
}

std::string sign_archive(const SigningKey& key, const std::string& name, const std::string& bytes) {
    env::Sha256 digest;
    digest.update(bytes);
    return key.sign(signature_statement({name, bytes.size(), digest.hex_digest()}));
}

bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds{20}) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds{50});
    }
    // One last look, for a condition that came true during the final 50 ms pause.
    return done();
}

// The versions started so far, in order, from the programs' records.
std::string versions_started(const fs::path& out) {
    // Records "0.2.0 41" and "0.3.0 57" give "0.2.0\n0.3.0\n"; the pid is read only to step over
    // it.
    std::istringstream lines(read_file(out));
    std::string version, pid, versions;
    while (lines >> version >> pid) versions += version + "\n";
    return versions;
}

// Ends the programs the test started, and only those.
void stop_started(const fs::path& out) {
    // Programs started by the swap script run in sessions of their own and are not children of the
    // test, so the recorded pids are the way to reach them.
    std::istringstream lines(read_file(out));
    std::string version;
    pid_t pid = 0;
    while (lines >> version >> pid) ::kill(pid, SIGKILL);
}

constexpr const char* name = "Plinthwick-Office_0.3.0_linux-x86_64.tar.gz";

// Gives a test its own tree: a library folder with 0.2.0 installed and an empty temporary folder.
// As the library folder holds nothing else, a leftover of an install shows up as a second entry.
class UpdateInstall : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::temp_directory_path() / ("update-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        fs::create_directories(work / "home/.local/lib");
        fs::create_directories(work / "tmp");
        target = work / "home/.local/lib/plinthwick-office";
        make_bundle(target, "0.2.0");
        out = work / "started.txt";
        ::setenv("UPDATE_TEST_OUT", out.c_str(), 1);
    }
    void TearDown() override {
        // The records lie inside work, so they must be read before the tree is removed.
        stop_started(out);
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }

    InstallerSettings settings_for(const FileServer& server) const {
        InstallerSettings settings;
        settings.base_url = server.url() + "/apps/";
        settings.public_key_pem = key.public_pem();
        settings.location = {InstallKind::bundle, target};
        settings.running_version = "0.2.0";
        settings.arch = "x86_64";
        settings.temp_root = work / "tmp";
        settings.settle = std::chrono::seconds{1};
        return settings;
    }

    // Nothing left beside the installed copy or in the temporary folder.
    void expect_untouched() const {
        EXPECT_NE(read_file(target / "bundle.json").find("\"0.2.0\""), std::string::npos);
        // The one entry is the installed copy; a staging folder left beside it would make two.
        EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::is_empty(work / "tmp"));
    }

    fs::path work, target, out;
    SigningKey key;
};

TEST_F(UpdateInstall, AddressesAndCopiesThatCannotBeUpdatedAreRefusedBeforeAnyDownload) {
    FileServer server(Files{});
    auto settings = settings_for(server);
    const std::string base = settings.base_url;
    // The first address fails on its prefix. The others start with the base URL and fail on the
    // rest: a query, a subfolder, a suffix in capitals, a space, a suffix with no name before it,
    // and a requested filename that differs from the one in the address.
    struct Case {
        std::string url;
        std::optional<std::string> filename;
        std::string error;
    } cases[] = {
        {"https://elsewhere.example/apps/" + std::string(name), std::nullopt, "URL di aggiornamento non consentito"},
        {base + name + "?x=1", std::nullopt, "Installer non supportato"},
        {base + "sub/" + name, std::nullopt, "Installer non supportato"},
        {base + "Plinthwick-Office_0.3.0.TAR.GZ", std::nullopt, "Installer non supportato"},
        {base + "Plinthwick Office.tar.gz", std::nullopt, "Installer non supportato"},
        {base + ".tar.gz", std::nullopt, "Installer non supportato"},
        {base + name, std::string{"other.tar.gz"}, "Installer non supportato"},
    };
    for (const auto& c : cases) {
        auto prepared = download_and_prepare({c.url, c.filename}, settings);
        ASSERT_FALSE(prepared) << c.url;
        EXPECT_EQ(prepared.error(), c.error) << c.url;
    }
    // The address is acceptable from here on, so the refusal comes from the install location
    // alone. An empty location must end in the message for a copy that is not installed.
    settings.location = {InstallKind::package, "/usr/lib/plinthwick-office"};
    EXPECT_EQ(download_and_prepare({base + name, std::nullopt}, settings).error(),
              "Installata dal pacchetto di sistema: la aggiorna il gestore dei pacchetti");
    settings.location = {};
    EXPECT_EQ(download_and_prepare({base + name, std::nullopt}, settings).error(),
              "L'aggiornamento richiede l'app installata");
    EXPECT_EQ(server.requests(), 0);
    expect_untouched();
}

TEST_F(UpdateInstall, ASignedBundleReplacesTheInstalledOneAndStartsOnceTheApplicationHasExited) {
    std::string bytes = archive_of(work, "0.3.0");
    FileServer server(Files{{std::string("/apps/") + name, bytes},
                            {std::string("/apps/") + name + ".sig", sign_archive(key, name, bytes)}});
    auto settings = settings_for(server);

    env::SpawnOptions running;
    running.argv = {(target / "plinthwick-office").string()};
    auto app = env::spawn(running);
    ASSERT_TRUE(app) << app.error();
    ASSERT_TRUE(wait_until([&] { return versions_started(out) == "0.2.0\n"; }));

    auto prepared = download_and_prepare({settings.base_url + name, std::string(name)}, settings);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(fs::status(prepared->temp_folder).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(start_swap(*prepared, app->pid(), settings.settle));

    // The swap waits for the application.
    std::this_thread::sleep_for(std::chrono::milliseconds{1500});
    // The script looks at the pid once a second, so 1.5 s covers at least one look. Had it ignored
    // the running application, the marker could already say 0.3.0.
    EXPECT_NE(read_file(target / "bundle.json").find("\"0.2.0\""), std::string::npos);
    // The wait that follows matters too: a killed child remains a zombie until its parent reaps
    // it, and kill -0 still succeeds on a zombie, so the script would go on waiting.
    env::kill_child_tree(*app);
    (void)app->wait();

    ASSERT_TRUE(wait_until([&] { return versions_started(out) == "0.2.0\n0.3.0\n"; })) << read_file(out);
    EXPECT_NE(read_file(target / "bundle.json").find("\"0.3.0\""), std::string::npos);
    // The old copy and the scratch folders go once the new version stayed up.
    EXPECT_TRUE(wait_until([&] {
        return std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()) == 1 &&
               fs::is_empty(work / "tmp");
    }));
}

TEST_F(UpdateInstall, AnUnsignedChangedOrOlderBundleIsRefusedAndNothingChanges) {
    std::string bytes = archive_of(work, "0.3.0");
    std::string changed = bytes;
    changed[changed.size() / 2] ^= 0x01;
    SigningKey stranger;
    std::string older = archive_of(work, "0.1.9");
    // In order: a valid signature by another key; an archive with one bit flipped, so its size
    // still fits and only the digest differs; text that is no signature; a correctly signed 0.1.9,
    // refused only after unpacking because 0.2.0 is running; and an empty archive, refused for its
    // size before its signature is fetched.
    struct Case {
        std::string archive;
        std::string signature;
        std::string error;
    } cases[] = {
        {bytes, sign_archive(stranger, name, bytes),
         "La firma dell'aggiornamento non corrisponde allo sviluppatore dell'app"},
        {changed, sign_archive(key, name, bytes),
         "La firma dell'aggiornamento non corrisponde allo sviluppatore dell'app"},
        {bytes, "not a signature", "La firma dell'aggiornamento non corrisponde allo sviluppatore dell'app"},
        {older, sign_archive(key, name, older), "Il pacchetto dell'aggiornamento non è valido"},
        {"", sign_archive(key, name, ""), "Dimensione installer non valida"},
    };
    for (const auto& c : cases) {
        FileServer server(
            Files{{std::string("/apps/") + name, c.archive}, {std::string("/apps/") + name + ".sig", c.signature}});
        auto settings = settings_for(server);
        auto prepared = download_and_prepare({settings.base_url + name, std::nullopt}, settings);
        ASSERT_FALSE(prepared) << c.error;
        EXPECT_EQ(prepared.error(), c.error);
        expect_untouched();
    }
    // Only the archive is served, so the request for the .sig address fails and no staging folder
    // is made.
    FileServer unsigned_server(Files{{std::string("/apps/") + name, bytes}});
    auto settings = settings_for(unsigned_server);
    EXPECT_EQ(download_and_prepare({settings.base_url + name, std::nullopt}, settings).error(),
              "Firma dell'aggiornamento non disponibile");
    expect_untouched();
}

TEST_F(UpdateInstall, ANewVersionThatDoesNotStayUpGivesWayToTheInstalledOne) {
    std::string bytes = archive_of(work, "0.3.0", /*stays_up=*/false);
    FileServer server(Files{{std::string("/apps/") + name, bytes},
                            {std::string("/apps/") + name + ".sig", sign_archive(key, name, bytes)}});
    auto settings = settings_for(server);
    auto prepared = download_and_prepare({settings.base_url + name, std::nullopt}, settings);
    ASSERT_TRUE(prepared) << prepared.error();
    // An application that has already exited.
    ASSERT_TRUE(start_swap(*prepared, 999'999'999, settings.settle));

    // The pid given lies above the highest Linux allows, so the script's loop ends at once. 0.3.0
    // records itself and exits, the check after the settle second no longer finds it, and the old
    // copy is moved back and started, which adds the 0.2.0 record.
    ASSERT_TRUE(wait_until([&] { return versions_started(out) == "0.3.0\n0.2.0\n"; })) << read_file(out);
    EXPECT_NE(read_file(target / "bundle.json").find("\"0.2.0\""), std::string::npos);
    // The temporary folder is left out here: on this path the script removes the staging folder
    // but keeps the one with its logs.
    EXPECT_TRUE(wait_until(
        [&] { return std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()) == 1; }));
}

TEST_F(UpdateInstall, AFailedInstallFreesTheInstallerForTheNextClick) {
    FileServer server(Files{});
    auto settings = settings_for(server);
    UpdateInstaller installer;
    bool quit = false;
    // Were the flag still set after the first failure, the second round would report an update in
    // progress instead of the failed download.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto installed = installer.install({settings.base_url + name, std::nullopt}, settings, [&] { quit = true; });
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), "Download aggiornamento non riuscito");
    }
    EXPECT_FALSE(quit);
    expect_untouched();
}

TEST(VersionOrder, ComparesThreeLeadingNumbersNumerically) {
    // 0.1.10 beats 0.1.9 because parts compare as numbers, not text. "0.2" lacks a third part and
    // "x1.0.0" does not start with a number, so neither counts as newer. Text after the third
    // number is ignored, which makes 0.1.3-beta equal to 0.1.3.
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {{"v0.1.4", "0.1.3", true},      {"0.1.3", "0.1.3", false}, {"0.2", "0.1.3", false},
                 {"0.1.3", "0.1.3-beta", false}, {"0.1.10", "0.1.9", true}, {"1.0.0", "0.9.99", true},
                 {"V2.0.0 ", "1.9.9", true},     {"x1.0.0", "0.0.1", false}};
    for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer) << c.candidate;
}

}  // namespace
}  // namespace plinthwick::update
