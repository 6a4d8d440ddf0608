/*
 * Checks the commands that change which Node runs the agent hosts. A PiState and a StatusProbe
 * share the fixture's places; a test issues a command and compares the pid of the host that
 * answers next. A new pid shows that an accepted choice ended the old host, the same pid that a
 * refused one left it running. The returned record and the stored config are checked alongside.
 */
#include <gtest/gtest.h>

#include "agent/orphan_reaper.hpp"
#include "agent/runtime_commands.hpp"
#include "host_fixture.hpp"

using namespace plinthwick;
using namespace plinthwick::agent;
using test_support::HostFixture;
namespace fs = std::filesystem;

namespace {

// EXPECT_TRUE does not leave the function, so a failed result must return a null Json here instead
// of reaching std::get.
Json answer(const ipc::CommandResult& result) {
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return result ? std::get<Json>(*result) : Json{};
}

// Starts the local host (if needed) and says which process answered.
pid_t host_pid(PiState& state) {
    EXPECT_TRUE(state.rpc_async(Json{{"method", "echo"}}));
    auto hosts = read_launched_hosts(state.places());
    return hosts.empty() ? 0 : hosts.back().pid;
}

}  // namespace

TEST(RuntimeCommands, EveryChoiceRestartsTheHosts) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    env::StatusProbe probe(fixture.places());

    pid_t first = host_pid(state);
    Json status = answer(desktop_env_choose_node(probe, state, {{"preference", "system"}, {"path", nullptr}}));
    // The source reads "custom" although the preference sent is "system" and the path is null.
    EXPECT_EQ(status["node"]["active"]["source"], "custom");
    EXPECT_TRUE(status["ready"]);
    // the same runtime as before: a new host all the same
    pid_t second = host_pid(state);
    EXPECT_NE(second, first);

    fs::path other = fixture.dir().path() / "other-node";
    // The link leads to the same Node binary under another name. The record must give the path as
    // chosen, not the resolved target.
    fs::create_symlink(PLINTHWICK_TEST_NODE, other);
    Json record = answer(pi_set_node_path(probe, state, {{"path", other.string()}}));
    EXPECT_EQ(record["path"], other.string());
    EXPECT_EQ(record["source"], "custom");
    EXPECT_NE(host_pid(state), second);
}

TEST(RuntimeCommands, RejectBadChoicesAndMissingFilesWithoutTouchingAnything) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    env::StatusProbe probe(fixture.places());
    auto before = env::read_node_config(fixture.places());
    pid_t first = host_pid(state);

    // The match is case-sensitive: "System" is refused where "system" is accepted.
    auto bad = desktop_env_choose_node(probe, state, {{"preference", "System"}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Scelta Node non valida.");
    auto missing = pi_set_node_path(probe, state, {{"path", "~/no/node"}});
    ASSERT_FALSE(missing);
    // The tilde is expanded before the file is looked up, so the message names the full path under
    // the fixture's home.
    EXPECT_EQ(missing.error(), "File non trovato: " + (fixture.places().home / "no/node").string());
    EXPECT_EQ(env::read_node_config(fixture.places()), before);
    EXPECT_EQ(host_pid(state), first);
}

TEST(RuntimeCommands, StoreAHomeRelativeFolderAsItsBinary) {
    HostFixture fixture;
    fixture.use_stand_in_host(test_support::stand_in_host);
    PiState state(fixture.places(), fixture.sink());
    env::StatusProbe probe(fixture.places());
    fs::path folder = fixture.places().home / "tools/node22";
    fs::create_directories(folder / "bin");
    fs::create_symlink(PLINTHWICK_TEST_NODE, folder / "bin/node");

    // Three steps are checked at once: the spaces are trimmed, the tilde becomes the home folder,
    // and a folder is replaced by the bin/node inside it.
    Json record = answer(pi_set_node_path(probe, state, {{"path", " ~/tools/node22 "}}));
    EXPECT_EQ(record["customPath"], (folder / "bin/node").string());
    EXPECT_EQ(record["preference"], "system");
    EXPECT_EQ(record["source"], "custom");

    // A path of spaces alone counts as no path: it clears the custom one and goes back to the
    // bundled Node.
    Json blank = answer(pi_set_node_path(probe, state, {{"path", "   "}}));
    EXPECT_EQ(blank["preference"], "bundled");
    EXPECT_TRUE(blank["customPath"].is_null());
    EXPECT_EQ(answer(desktop_cpu_arch(Json::object())), "x86_64");
}
