/*
 * Checks the process helpers against real shell commands: captured output, limits on time and
 * size, killing of process groups, and children tied to a thread. Several tests judge by elapsed
 * time or by /proc, so their sleeps and bounds belong together and should be changed together.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "env/child_process.hpp"
#include "scratch_dir.hpp"

using namespace plinthwick::env;
using namespace std::chrono_literals;

namespace {

// A killed process whose parent died too may stay a zombie when nothing reaps
// it (as in a container), so the state letter decides.
bool process_alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain ')', so the last one is
    // sought. In "42 (sleep) S 1" it is at index 9 and the state letter at 11. A process that is
    // gone leaves the text empty, which counts as not alive.
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

pid_t read_pid(const std::filesystem::path& file) {
    // The shell may not have written the file yet, so it is tried up to 100 times, 20 ms apart,
    // about 2 seconds in all. Zero means no pid appeared.
    for (int i = 0; i < 100; ++i) {
        std::ifstream stream(file);
        pid_t pid = 0;
        if (stream >> pid && pid > 0) return pid;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

}  // namespace

TEST(CommandStdout, TrimsOutputAndRejectsFailures) {
    EXPECT_EQ(command_stdout("/bin/sh", {"-c", "printf '  v1.2.3 \\n'"}), "v1.2.3");
    // A non-zero exit discards output that was printed, and the next case shows that a successful
    // run with no output also counts as nothing.
    EXPECT_EQ(command_stdout("/bin/sh", {"-c", "echo v1.2.3; exit 1"}), std::nullopt);
    EXPECT_EQ(command_stdout("/bin/sh", {"-c", "true"}), std::nullopt);
    EXPECT_EQ(command_stdout("/no/such/program", {}), std::nullopt);
}

TEST(CommandOutputTimeout, KeepsStatusAndBothStreams) {
    auto output = command_output_timeout("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->status, 3);
    EXPECT_EQ(output->out, "out\n");
    EXPECT_EQ(output->err, "err\n");
    EXPECT_FALSE(command_output_timeout("/no/such/program", {}));
}

// More than a pipe holds on each stream: read while the child runs, it ends
// well within the limit instead of stalling on a full pipe.
TEST(CommandOutputTimeout, TakesOutputLargerThanAPipe) {
    constexpr std::size_t mebibyte = 1 << 20;
    auto output = command_output_timeout(
        "/bin/sh", {"-c", "head -c 1048576 /dev/zero | tr '\\0' o; head -c 1048576 /dev/zero | tr '\\0' e >&2"});
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->status, 0);
    EXPECT_EQ(output->out, std::string(mebibyte, 'o'));
    EXPECT_EQ(output->err, std::string(mebibyte, 'e'));
}

// A child that would write without end is stopped at the cap, not read whole.
TEST(CommandOutputBounded, StopsAChildWritingPastTheCap) {
    // The command never ends by itself, and the 5 s allowance is generous so that the 65536-byte
    // cap is what stops it.
    auto output = command_output_bounded("/bin/sh", {"-c", "yes"}, {.time = 5s, .bytes = 64 * 1024});
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error(), "output limit");
}

TEST(CommandOutputTimeout, KillsTheWholeGroupOnOverrun) {
    test_support::ScratchDir dir;
    auto pid_file = dir.path() / "grandchild";
    auto start = std::chrono::steady_clock::now();
    auto output =
        command_output_timeout("/bin/sh", {"-c", "sleep 10 & echo $! > '" + pid_file.string() + "'; sleep 10"});
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error(), "timeout");
    // The two bounds pin the default limit near 2 seconds and leave 600 ms for the kill and
    // clean-up.
    EXPECT_GE(elapsed, 2s);
    EXPECT_LT(elapsed, 2600ms);
    pid_t grandchild = read_pid(pid_file);
    ASSERT_GT(grandchild, 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(process_alive(grandchild));
}

TEST(CommandOutputTimeout, DoesNotWaitForAGrandchildHoldingTheOutput) {
    auto start = std::chrono::steady_clock::now();
    // The background sleep inherits the output pipe and keeps it open for 3 s. Waiting for end of
    // file would take that long; finishing within 1 s shows that the shell's own exit is enough.
    auto output = command_output_timeout("/bin/sh", {"-c", "sleep 3 & exit 0"});
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(output);
    EXPECT_EQ(output->out, "");
    EXPECT_LT(elapsed, 1s);
}

TEST(KillChildTree, IsHarmlessOnAReapedChild) {
    SpawnOptions options;
    options.argv = {"/bin/true"};
    auto child = spawn(options);
    ASSERT_TRUE(child);
    wait_for_exit(*child, 1s);
    // Collecting the exit status frees the pid for reuse, which is the state the final call has to
    // cope with.
    ASSERT_TRUE(child->try_wait());
    EXPECT_TRUE(child->reaped());
    kill_child_tree(*child);  // must not signal a group the pid may now name
}

TEST(Spawn, ReportsAMissingProgram) {
    SpawnOptions options;
    options.argv = {"/no/such/program"};
    auto child = spawn(options);
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error(), "No such file or directory");
}

TEST(SpawnThread, ChildrenDieWithTheThreadThatStartedThem) {
    // Declared outside the block so that the handle outlives the SpawnThread and can still be
    // queried after it is gone.
    std::optional<Child> child;
    {
        SpawnThread spawner;
        SpawnOptions options;
        options.argv = {"/bin/sleep", "30"};
        options.die_with_parent = true;
        auto started = spawner.spawn(options);
        ASSERT_TRUE(started) << started.error();
        child = std::move(*started);
    }
    // The sleep would run for 30 s, so an exit within 2 s can only come from the end of its
    // thread.
    wait_for_exit(*child, 2s);
    auto exited = child->has_exited();
    ASSERT_TRUE(exited);
    EXPECT_TRUE(*exited);
}
