#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "agent/orphan_reaper.hpp"
#include "env/child_process.hpp"
#include "host_fixture.hpp"

using namespace plinthwick;
using namespace plinthwick::agent;
using namespace std::chrono_literals;

TEST(OrphanPiHostPids, ChoosesOnlyOurLeftoverHosts) {
    const uid_t me = 1000;
    const std::string host = "node /opt/app/runtime/pi-app/pi-host/rpc.mjs";
    std::vector<ProcessInfo> processes = {
        {10, 1, 10, me, 5, host},                              // adopted by init
        {11, 900, 11, me, 5, host},                            // a developer's copy under a shell
        {12, 1, 12, 0, 5, host},                               // another user's
        {13, 1, 13, me, 5, "node server.mjs"},                 // not ours
        {14, 50, 14, me, 5, "node /x/pi-host/http.mjs"},       // child of this run
        {15, 1, 15, me, 5, "node /x/pi-host/rpc.mjs"},         // this very process
        {16, 777, 16, me, 9, "node /src/agent-host/rpc.mjs"},  // adopted by a subreaper, recorded
        {17, 778, 17, me, 9, "node /src/agent-host/rpc.mjs"},  // recorded, but a different start
    };
    std::vector<LaunchedHost> launched = {{16, 9, 424242, 1}, {17, 8, 424242, 1}};
    EXPECT_EQ(orphan_pi_host_pids(processes, launched, 15, me), (std::vector<pid_t>{10, 16}));
}

TEST(OrphanHostGroups, FindsToolsLeftInTheGroupOfAVanishedHost) {
    const uid_t me = 1000;
    std::vector<ProcessInfo> processes = {
        {30, 1, 20, me, 5, "claude -p"},   // in the group of recorded host 20, which is gone
        {31, 1, 21, me, 5, "codex exec"},  // group 21: its leader still runs
        {21, 1, 21, me, 5, "node /x/pi-host/rpc.mjs"},
    };
    std::vector<LaunchedHost> launched = {{20, 4, 999999, 1}, {21, 5, 999999, 1}, {22, 5, 999999, 1}, {20, 4, 15, 1}};
    // Host 22 left nothing; the last entry belongs to this very run (pid 15).
    EXPECT_EQ(orphan_host_groups(processes, launched, 15, me), (std::vector<pid_t>{20}));
}

namespace {

// Starts `command` under a shell that exits at once, so the process outlives
// its parent like a host of a crashed run; its pid once it runs `marker`.
// Its input is a FIFO opened for reading and writing, which never ends, so a
// host stays up without anything else left running beside it.
pid_t start_orphan(const std::string& command, const std::string& marker, const std::filesystem::path& fifo) {
    ::mkfifo(fifo.c_str(), 0600);
    auto pid_text =
        env::command_stdout("/bin/sh", {"-c", command + " 0<>'" + fifo.string() + "' >/dev/null 2>&1 & echo $!"});
    if (!pid_text) return 0;
    auto pid = static_cast<pid_t>(std::stol(*pid_text));
    for (int i = 0; i < 200; ++i) {
        auto info = read_process(pid);
        if (info && info->command.find(marker) != std::string::npos) return pid;
        std::this_thread::sleep_for(10ms);
    }
    return 0;
}

bool alive(pid_t pid) {
    return read_process(pid).has_value();
}

}  // namespace

TEST(ReapOrphanPiHosts, StopsRecordedLeftoversAndNothingElse) {
    test_support::HostFixture fixture;
    std::string script = std::string{PLINTHWICK_TEST_RESOURCE_DIR} + "/runtime/pi-app/pi-host/rpc.mjs";
    std::string node = PLINTHWICK_TEST_NODE;
    pid_t leftover = start_orphan(node + " " + script, "pi-host/rpc.mjs", fixture.dir().path() / "in-1");
    auto other_script = fixture.dir().write("other/server.mjs", "setTimeout(() => {}, 30000);\n");
    pid_t stranger = start_orphan(node + " " + other_script.string(), "server.mjs", fixture.dir().path() / "in-2");
    ASSERT_GT(leftover, 0);
    ASSERT_GT(stranger, 0);
    // A host of an earlier run: recorded by a run that has ended since.
    auto info = read_process(leftover);
    ASSERT_TRUE(info);
    fixture.dir().write(
        "home/.plinthwick/pi/agent-hosts.json",
        Json{{"hosts", {{{"pid", leftover}, {"start", info->start_time}, {"ownerPid", 999999}, {"ownerStart", 1}}}}}
            .dump());
    // A host whose parent is still alive and did not record it.
    env::SpawnOptions options;
    options.argv = {node, script};
    options.in = env::Stdio::pipe;
    auto own_child = env::spawn(options);
    ASSERT_TRUE(own_child);

    reap_orphan_pi_hosts(fixture.places());
    for (int i = 0; i < 100 && alive(leftover); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(alive(leftover));
    EXPECT_TRUE(alive(stranger));
    EXPECT_TRUE(alive(own_child->pid()));
    ::kill(stranger, SIGKILL);
    env::kill_child_tree(*own_child);
}

// The process table is read while processes come and go: one that ends
// between the open and the read of its files is left out, and nothing throws.
TEST(ProcessTable, ListsProcessesWhileOthersStartAndEnd) {
    std::atomic<bool> churning = true;
    std::thread churn([&] {
        while (churning) {
            const pid_t child = ::fork();
            if (child == 0) ::_exit(0);
            if (child > 0) ::waitpid(child, nullptr, 0);
        }
    });
    bool found_self = true;
    for (int round = 0; round < 300 && found_self; ++round) {
        const auto processes = list_processes();
        found_self = std::ranges::any_of(processes, [](const ProcessInfo& info) { return info.pid == ::getpid(); });
    }
    churning = false;
    churn.join();
    EXPECT_TRUE(found_self);
}
