#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/fd_io.hpp"

namespace plinthwick::env {

enum class Stdio {
    null,    // the null device
    pipe,    // a pipe the parent keeps the other end of
    socket,  // a stream socket pair: writes to it can use MSG_NOSIGNAL
};

struct SpawnOptions {
    // argv[0] is the program: an absolute path, or a name looked up in the
    // application's own PATH.
    std::vector<std::string> argv;
    // "NAME=value" entries; absent means the inherited environment.
    std::optional<std::vector<std::string>> environment;
    std::optional<std::filesystem::path> cwd;
    Stdio in = Stdio::null;
    Stdio out = Stdio::null;
    Stdio err = Stdio::null;
    // The child leads a new process group whose id is its pid.
    bool new_process_group = true;
    // The child gets SIGKILL when the thread that started it ends (Linux
    // parent-death signal), so it cannot outlive the application.
    bool die_with_parent = false;
};

// A started child. The child is reaped only by reap() or try_wait(): until
// then its pid (and so its process-group id) cannot be reused by another
// process, which is what makes the group kill safe.
class Child {
public:
    Child() = default;
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    bool leads_group() const { return leads_group_; }
    bool reaped() const { return reaped_; }

    // Whether the child has exited, without reaping it.
    std::expected<bool, std::string> has_exited() const;
    // Reaps the child if it has exited; its exit code (128 + signal when killed).
    std::expected<std::optional<int>, std::string> try_wait();
    // Blocks until the child exits and reaps it; its exit code as above.
    std::expected<int, std::string> wait();
    // Once reaped: whether a signal ended it.
    bool ended_by_signal() const { return ended_by_signal_; }

    Fd in;
    Fd out;
    Fd err;

private:
    friend std::expected<Child, std::string> spawn(const SpawnOptions& options);
    pid_t pid_ = -1;
    bool leads_group_ = false;
    bool reaped_ = false;
    std::optional<int> exit_code_;
    bool ended_by_signal_ = false;

    void record_exit(int status);
};

// Starts the child; an error is the system's description of the failure.
std::expected<Child, std::string> spawn(const SpawnOptions& options);

// SIGKILL to the child's whole process group (while the child is unreaped,
// so the group id cannot belong to anyone else), then to the child itself.
// Does not wait; never fails.
void kill_child_tree(Child& child);
// Asks the child (its group, when it leads one) to stop with SIGTERM, so it
// can end what it started elsewhere; waits up to `grace` for it to exit,
// then kill_child_tree.
void stop_child_tree(Child& child, std::chrono::milliseconds grace);

// Polls every 20 ms, up to `limit`, until the child has exited or the check fails.
void wait_for_exit(const Child& child, std::chrono::milliseconds limit);

// A long-lived thread that starts children. The parent-death signal fires
// when the starting *thread* ends, so children that must live as long as the
// application are started here rather than on a short-lived pool thread.
class SpawnThread {
public:
    SpawnThread();
    ~SpawnThread();
    SpawnThread(const SpawnThread&) = delete;
    SpawnThread& operator=(const SpawnThread&) = delete;

    std::expected<Child, std::string> spawn(const SpawnOptions& options);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

struct CommandOutput {
    int status = 0;  // exit code, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs the program with null stdin and the inherited environment, without a
// time-out; its trimmed stdout (invalid UTF-8 replaced), or nothing on a start
// failure, a non-zero exit or empty output.
std::optional<std::string> command_stdout(const std::string& program, const std::vector<std::string>& args);

// Runs the program in its own process group with GIT_TERMINAL_PROMPT=0 and a
// 2 s limit; on overrun the group is killed and the error is "timeout". Both
// streams are read while it runs, so output of any size is taken whole.
std::expected<CommandOutput, std::string> command_output_timeout(const std::string& program,
                                                                 const std::vector<std::string>& args);

struct OutputLimits {
    std::chrono::milliseconds time{2000};
    std::size_t bytes = static_cast<std::size_t>(-1);  // per stream
};

// As command_output_timeout, with its own time limit and a cap on each
// stream: a child that writes more than `bytes` to one of them is killed with
// its group and the error is "output limit".
std::expected<CommandOutput, std::string> command_output_bounded(const std::string& program,
                                                                 const std::vector<std::string>& args,
                                                                 OutputLimits limits);

}  // namespace plinthwick::env
