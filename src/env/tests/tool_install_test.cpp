/*
 * Runs the tool installer end to end against a scratch machine made of shell scripts and a
 * loopback file server. Fake package managers and systemctl append their arguments to a file,
 * which shows what was run and in what order, while a sink gathers the log lines. Each test then
 * compares the returned JSON, the recorded commands, the log and the stored Node.js preference.
 * The private runtime tests add a real tar archive with a published checksum, served over HTTP.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <sstream>

#include "env/node_config.hpp"
#include "env/private_node.hpp"
#include "env/sha256.hpp"
#include "env/tool_install.hpp"
#include "file_server.hpp"
#include "probe_scratch.hpp"

using namespace plinthwick;
using namespace plinthwick::env;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Stores each log event as "tool: line". The mutex is needed because a test may read or wait here
// while an installation emits from another thread.
class LogSink : public EventSink {
public:
    void emit_all(std::string_view event, const Json& payload) override {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(event, "desktop-env-log");
        lines_.push_back(payload.at("tool").get<std::string>() + ": " + payload.at("line").get<std::string>());
        changed_.notify_all();
    }
    void emit_to(std::string_view, std::string_view, const Json&) override {}

    // Returns a copy made under the lock, so the caller can walk it while more lines arrive.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool wait_for_line(const std::string& wanted) {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a line that came earlier is not missed.
        // After ten seconds without it the result is false.
        return changed_.wait_for(lock, 10s, [&] { return std::ranges::find(lines_, wanted) != lines_.end(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// A missing file reads as empty text, which the tests use to mean that no command was recorded.
std::string read_file(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A scratch home and a bin folder holding a fake package manager, a fake
// authorisation helper and a fake systemctl that record their calls.
struct InstallFixture : test_support::ProbeScratch {
    LogSink sink;

    // The fake pkexec replaces itself with the command it is given, so the exit code of the
    // package manager comes through unchanged. The fake systemctl records its arguments without
    // its own name, hence "start docker" in the expected calls.
    InstallFixture() {
        dir.write("bin/pkexec", "#!/bin/sh\nexec \"$@\"\n", true);
        dir.write("bin/systemctl", "#!/bin/sh\necho \"$@\" >> " + calls_file().string() + "\n", true);
        fs::create_directories(dir.path() / "tmp");
    }
    fs::path calls_file() const { return dir.path() / "calls.txt"; }
    // A fake apt-get: logs its arguments, prints padded and empty lines,
    // then exits with `code`.
    void package_manager(int code, const std::string& extra = "") const {
        // The call is recorded first, then `extra` runs, then the output is printed, so `extra`
        // can hold the script at a point where the call is already on file. In "install -y git"
        // the third argument is the package name.
        dir.write(
            "bin/apt-get",
            "#!/bin/sh\necho \"apt-get $@\" >> " + calls_file().string() + "\n" + extra +
                "printf '  Reading package lists...  \\n\\n'\necho 'Setting up' \"$3\"\necho 'warning' >&2\nexit " +
                std::to_string(code) + "\n",
            true);
    }
    void settings(const Json& values) const { dir.write("home/.plinthwick/environment.json", values.dump()); }
    // Each call builds a new probe and installer, so what carries over from one call to the next
    // is what lies on disk, plus the lines in the sink.
    std::expected<Json, std::string> install(std::string_view tool) {
        StatusProbe probe(places(), inputs(), 5s);
        ToolInstaller installer(sink, probe, {inputs(), dir.path() / "tmp"});
        return installer.install(tool);
    }
};

// error is compared with the JSON field of the same name, so a null value stands for success.
struct PackageCase {
    std::string tool;
    int manager_exit;
    Json error;
    bool pending;
    std::vector<std::string> calls;
};

TEST(ToolInstall, RunsPackageManagerStepsThroughTheAuthorisationHelper) {
    // Exit code 100 is reported with its number, but 126, which pkexec uses when the user
    // dismisses the request, becomes a message about authorisation. Docker needs a second step to
    // start the service and ends as pending. An unknown tool is answered with an error and runs no
    // command.
    std::vector<PackageCase> cases = {
        {"git", 0, nullptr, false, {"apt-get install -y git"}},
        {"git", 100, "Installazione non riuscita (codice 100).", false, {"apt-get install -y git"}},
        {"git",
         126,
         "Autorizzazione non concessa: Git non \u00e8 stato installato.",
         false,
         {"apt-get install -y git"}},
        {"docker", 0, nullptr, true, {"apt-get install -y docker.io", "start docker"}},
        {"docker-start", 0, nullptr, true, {"start docker"}},
        {"node-system", 0, nullptr, false, {"apt-get install -y nodejs"}},
        {"python", 0, "Componente non riconosciuto.", false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tool + " exit " + std::to_string(test.manager_exit));
        InstallFixture fixture;
        fixture.package_manager(test.manager_exit);
        auto result = fixture.install(test.tool);
        // A failed installation still returns a value, with the reason inside the JSON; the outer
        // error is a separate channel.
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->at("error"), test.error);
        EXPECT_EQ(result->at("pending"), test.pending);
        EXPECT_TRUE(result->at("status").contains("git"));

        // No calls file leaves this list empty, which is what the unknown tool expects.
        std::vector<std::string> calls;
        std::istringstream recorded(read_file(fixture.calls_file()));
        for (std::string line; std::getline(recorded, line);) calls.push_back(line);
        EXPECT_EQ(calls, test.calls);
        if (test.calls.empty()) {
            EXPECT_TRUE(fixture.sink.lines().empty());
        }
    }
}

TEST(ToolInstall, StreamsTrimmedLinesInOrderAndStoresTheNodeChoice) {
    InstallFixture fixture;
    fixture.package_manager(0);
    auto result = fixture.install("node-system");
    ASSERT_TRUE(result.has_value());

    auto lines = fixture.sink.lines();
    std::vector<std::string> stdout_lines;
    // The warning is written to stderr, a separate stream from the other output, so its place
    // among the lines is not fixed and it is checked on its own.
    for (const auto& line : lines) {
        if (line != "node: warning") stdout_lines.push_back(line);
    }
    fs::path bin = fixture.dir.path() / "bin";
    // The command is logged with full paths before its output. The padded line loses its blanks
    // and the empty line after it is dropped.
    EXPECT_EQ(stdout_lines,
              (std::vector<std::string>{
                  "node: " + (bin / "pkexec").string() + " " + (bin / "apt-get").string() + " install -y nodejs",
                  "node: Reading package lists...",
                  "node: Setting up nodejs",
              }));
    EXPECT_NE(std::ranges::find(lines, "node: warning"), lines.end());
    EXPECT_EQ(read_node_config(fixture.places()).preference, "system");
}

TEST(ToolInstall, RefusesClearlyWithoutAPackageManagerOrAuthorisationHelper) {
    InstallFixture fixture;
    // No package manager has been written to the bin folder yet, so there is nothing to run.
    auto result = fixture.install("git");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->at("error"),
              "Non \u00e8 stato trovato un gestore di pacchetti supportato (apt-get, dnf, pacman o zypper). Installa "
              "Git dalla pagina di download.");

    auto node = fixture.install("node-system");
    EXPECT_EQ(node->at("error"),
              "Non \u00e8 stato trovato un installatore automatico. Usa la pagina di download di Node.js.");
    // A refused installation must not change the stored preference.
    EXPECT_EQ(read_node_config(fixture.places()).preference, std::nullopt);

    // Now the manager exists but the helper does not. The missing calls file at the end proves
    // that the manager was not run without authorisation.
    fixture.package_manager(0);
    fs::remove(fixture.dir.path() / "bin/pkexec");
    auto docker = fixture.install("docker");
    EXPECT_EQ(docker->at("error"),
              "Non \u00e8 disponibile pkexec per chiedere l\u2019autorizzazione. Installa Docker dal terminale con il "
              "gestore di pacchetti.");
    EXPECT_FALSE(fs::exists(fixture.calls_file()));
}

TEST(ToolInstall, UsesTheConfiguredPackageManagerAndRejectsUnknownKinds) {
    InstallFixture fixture;
    // This folder is not in the PATH given to the probe, so dnf can be reached just through the
    // setting.
    fixture.dir.write("other/dnf", "#!/bin/sh\necho \"dnf $@\" >> " + fixture.calls_file().string() + "\n", true);
    fixture.settings({{"packageManager", (fixture.dir.path() / "other/dnf").string()}});
    EXPECT_EQ(fixture.install("git")->at("error"), nullptr);
    EXPECT_EQ(read_file(fixture.calls_file()), "dnf install -y git\n");

    // The setting is judged by the kind of manager it names, and the message repeats the
    // configured path.
    fixture.settings({{"packageManager", "/usr/bin/emerge"}});
    EXPECT_EQ(fixture.install("git")->at("error"), "Gestore di pacchetti non supportato: /usr/bin/emerge.");
}

TEST(ToolInstall, RunsOneInstallationAtATime) {
    InstallFixture fixture;
    fs::path gate = fixture.dir.path() / "gate";
    // The script loops until the gate file appears, which holds the first installation open for as
    // long as the test needs.
    fixture.package_manager(0, "while [ ! -e " + gate.string() + " ]; do sleep 0.02; done\n");
    StatusProbe probe(fixture.places(), fixture.inputs(), 5s);
    // The test shares one installer between both calls, because install() of the fixture would
    // create a separate one each time.
    ToolInstaller installer(fixture.sink, probe, {fixture.inputs(), fixture.dir.path() / "tmp"});

    auto first = std::async(std::launch::async, [&] { return installer.install("git"); });
    fs::path bin = fixture.dir.path() / "bin";
    // Seeing the command line in the log proves that the first installation is under way; without
    // this wait the second call could get in first.
    ASSERT_TRUE(fixture.sink.wait_for_line("git: " + (bin / "pkexec").string() + " " + (bin / "apt-get").string() +
                                           " install -y git"));
    auto refused = installer.install("docker");
    // A refusal because of a running installation comes back as the outer error, not inside the
    // JSON.
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Installazione gi\u00e0 in corso.");

    // The gate must exist before first.get(), or the two would wait on each other.
    std::ofstream(gate).put('x');
    ASSERT_TRUE(first.get().has_value());
    // Once the first run has ended, the same installer must accept work again.
    auto next = installer.install("git");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->at("error"), nullptr);
}

// The private runtime: a served archive whose top folder holds bin/node.
struct NodeFixture : InstallFixture {
    std::string archive;

    // Packs a fake node that prints v20.19.0 under the folder name the installer expects. The -C
    // option makes the names in the archive start at that folder and not at the scratch path.
    NodeFixture() {
        std::string top = private_node_archive_name();
        dir.write("pack/" + top + "/bin/node", "#!/bin/sh\necho v20.19.0\n", true);
        fs::path file = dir.path() / "node.tar.gz";
        std::string command = "tar -czf " + file.string() + " -C " + (dir.path() / "pack").string() + " " + top;
        EXPECT_EQ(std::system(command.c_str()), 0);
        archive = read_file(file);
    }
    static std::string hash_of(const std::string& bytes) {
        Sha256 digest;
        digest.update(bytes);
        return digest.hex_digest();
    }
    // Maps server paths to contents for one release: the checksum list and the archive. The list
    // begins with an entry for another file, so the hash has to be looked up by archive name.
    // Passing a hash that differs from the archive's own produces a mismatch.
    std::map<std::string, std::string> release(const std::string& published_hash) const {
        std::string folder = "/dist/" + std::string{private_node_version} + "/";
        std::string name = private_node_archive_name() + ".tar.gz";
        return {{folder + "SHASUMS256.txt",
                 std::string(64, '0') + "  node-v20.19.0.pkg\n" + published_hash + "  " + name + "\n"},
                {folder + name, archive}};
    }
    fs::path target() const { return places().private_runtime_dir(); }
    bool temp_is_empty() const { return fs::is_empty(dir.path() / "tmp"); }
};

TEST(ToolInstall, InstallsThePrivateRuntimeOnlyWhenItsChecksumMatches) {
    NodeFixture fixture;
    // The server must stay alive during both installations below, since its destructor stops
    // answering.
    test_support::FileServer server(fixture.release(NodeFixture::hash_of(fixture.archive)));
    // The address ends in a slash here and has none in the refusal test. The server matches paths
    // exactly, so a doubled slash would give a 404.
    fixture.settings({{"nodeDistributionUrl", server.url() + "/"}});

    auto result = fixture.install("node-bundled");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->at("error"), nullptr);
    EXPECT_TRUE(fs::is_regular_file(fixture.target() / "bin/node"));
    EXPECT_EQ(fixture.sink.lines(), (std::vector<std::string>{
                                        "node: Download di Node.js v20.19.0\u2026",
                                        "node: Checksum SHA-256 verificato.",
                                        "node: Estrazione di Node.js\u2026",
                                        "node: Node di Plinthwick \u00e8 pronto.",
                                    }));
    EXPECT_EQ(read_node_config(fixture.places()).preference, "bundled");
    // Download and extraction leftovers must be gone after success as well as after a refusal.
    EXPECT_TRUE(fixture.temp_is_empty());

    // Once there, a second install downloads nothing.
    int served = server.requests();
    EXPECT_EQ(fixture.install("node-bundled")->at("error"), nullptr);
    // An unchanged request count shows that the existing runtime was reused.
    EXPECT_EQ(server.requests(), served);
}

TEST(ToolInstall, RefusesADownloadThatCannotBeVerifiedAndUnpacksNothing) {
    NodeFixture fixture;
    // A well-formed hash of different bytes, so the refusal comes from the comparison and not from
    // a malformed list.
    std::string other_hash = NodeFixture::hash_of("something else");
    struct Case {
        std::string name;
        std::map<std::string, std::string> files;
        std::string error;
    };
    auto without_list = fixture.release(other_hash);
    // The key spells out the version that release() takes from private_node_version, so the two
    // must change together. With a key that no longer matches, erase would remove nothing and the
    // list would still be served.
    without_list.erase("/dist/v20.19.0/SHASUMS256.txt");
    auto unlisted = fixture.release(other_hash);
    unlisted["/dist/v20.19.0/SHASUMS256.txt"] = other_hash + "  node-v20.19.0-darwin-x64.tar.gz\n";
    std::vector<Case> cases = {
        {"mismatch", fixture.release(other_hash),
         "Il file scaricato non corrisponde al checksum pubblicato: Node.js non \u00e8 stato installato."},
        {"no checksum list", without_list, "The requested URL returned error: 404"},
        {"archive not listed", unlisted,
         "Checksum di " + private_node_archive_name() + ".tar.gz non pubblicato: Node.js non \u00e8 stato installato."},
    };
    // Stands for an earlier runtime folder. It has no bin/node, so the installer still attempts
    // the download, and its survival shows that a refused one leaves the folder as it was.
    fixture.dir.write("home/.plinthwick/runtime/node/kept.txt", "earlier");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test_support::FileServer server(test.files);
        // Each case has its own server on a newly chosen port, so the address is written again
        // before installing.
        fixture.settings({{"nodeDistributionUrl", server.url()}});
        auto result = fixture.install("node-bundled");
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->at("error"), test.error);
        EXPECT_EQ(read_file(fixture.target() / "kept.txt"), "earlier");
        // Unpacked content would show up as a bin folder here.
        EXPECT_FALSE(fs::exists(fixture.target() / "bin"));
        EXPECT_TRUE(fixture.temp_is_empty());
        EXPECT_EQ(read_node_config(fixture.places()).preference, std::nullopt);
    }
}

}  // namespace
