/*
 * Starts child processes with fork and exec and lets callers wait for them, stop them and collect
 * their output. spawn() prepares streams and strings, forks, and learns through a close-on-exec
 * pipe whether the exec worked before it returns a Child. The Child keeps the pid until a wait
 * reaps it, and the kill functions do nothing after that. SpawnThread runs the same spawn() from a
 * job queue on one long-lived thread. The command functions sit on top: one blocks on a single
 * pipe, the other polls two under time and size limits.
 */
#include "env/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>

#include "common/utf8_text.hpp"

extern char** environ;

namespace plinthwick::env {

Child::Child(Child&& other) noexcept {
    *this = std::move(other);
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        in = std::move(other.in);
        out = std::move(other.out);
        err = std::move(other.err);
        pid_ = other.pid_;
        leads_group_ = other.leads_group_;
        reaped_ = other.reaped_;
        exit_code_ = other.exit_code_;
        ended_by_signal_ = other.ended_by_signal_;
        // The source gives up the pid, so its destructor does not reap the child this object now
        // owns.
        other.pid_ = -1;
        other.reaped_ = true;
    }
    return *this;
}

Child::~Child() {
    // Never blocks: a child still running is left to its owner's kill.
    if (pid_ > 0 && !reaped_) (void)try_wait();
}

std::expected<bool, std::string> Child::has_exited() const {
    if (reaped_) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return std::unexpected(std::string{std::strerror(errno)});
    }
    // While the child runs, waitid returns 0 and leaves the zeroed si_pid alone, so the comparison
    // is false. WNOWAIT keeps an exited child as a zombie: its pid stays reserved and a later wait
    // still gets the status.
    return info.si_pid == pid_;
}

std::expected<std::optional<int>, std::string> Child::try_wait() {
    if (reaped_) return exit_code_;
    int status = 0;
    pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result < 0) return std::unexpected(std::string{std::strerror(errno)});
    if (result == 0) return std::optional<int>{};
    record_exit(status);
    return exit_code_;
}

std::expected<int, std::string> Child::wait() {
    if (reaped_) return exit_code_.value_or(0);
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return std::unexpected(std::string{std::strerror(errno)});
    record_exit(status);
    return *exit_code_;
}

// Turns a waitpid status into the stored result. Exit 3 gives 3; death by SIGKILL, signal 9, gives
// 128 + 9 = 137, and ended_by_signal_ tells that apart from a program that itself exits with 137.
void Child::record_exit(int status) {
    reaped_ = true;
    ended_by_signal_ = !WIFEXITED(status);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

std::string errno_text(int error) {
    return std::strerror(error);
}

struct StdioEnds {
    Fd parent;
    Fd child;
};

// child_reads matters only for a pipe, which runs one way from fds[1] to fds[0]: stdin hands the
// child fds[0], the outputs hand it fds[1]. Either end of a socket pair can read and write.
std::expected<StdioEnds, std::string> make_stdio(Stdio mode, bool child_reads) {
    if (mode == Stdio::null) {
        int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0) return std::unexpected(errno_text(errno));
        return StdioEnds{Fd{}, Fd{fd}};
    }
    int fds[2];
    if (mode == Stdio::socket) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            return std::unexpected(errno_text(errno));
        }
        return StdioEnds{Fd{fds[0]}, Fd{fds[1]}};
    }
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno_text(errno));
    return child_reads ? StdioEnds{Fd{fds[1]}, Fd{fds[0]}} : StdioEnds{Fd{fds[0]}, Fd{fds[1]}};
}

// The pointers refer into `texts`, which must stay unchanged and alive until the exec. execvpe
// needs the closing null.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Sends errno to the parent as a raw int. _exit runs no exit handlers and flushes no stdio buffers
// copied from the parent.
[[noreturn]] void report_and_exit(int report_fd) {
    int error = errno;
    (void)!::write(report_fd, &error, sizeof error);
    ::_exit(127);
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const SpawnOptions& options, pid_t parent, int stdin_fd, int stdout_fd, int stderr_fd,
                             int report_fd, char** argv, char** envp, const char* cwd) {
    auto fail = [report_fd]() { report_and_exit(report_fd); };
    if (options.die_with_parent) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
        // If the parent ended before prctl took effect, no signal would ever come; getppid() then
        // no longer matches the pid taken before the fork.
        if (::getppid() != parent) ::_exit(1);
    }
    if (options.new_process_group && ::setpgid(0, 0) != 0) fail();
    // Blocked and ignored signals survive exec, so the mask and SIGPIPE are reset for the new
    // program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // The copies made by dup2 lack the close-on-exec flag of the originals. The call after it only
    // marks descriptors from 3 up instead of closing them, so report_fd can still carry a chdir or
    // exec failure.
    if (::dup2(stdin_fd, 0) < 0 || ::dup2(stdout_fd, 1) < 0 || ::dup2(stderr_fd, 2) < 0) fail();
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    if (cwd != nullptr && ::chdir(cwd) != 0) fail();
    ::execvpe(argv[0], argv, envp);
    report_and_exit(report_fd);
}

}  // namespace

std::expected<Child, std::string> spawn(const SpawnOptions& options) {
    if (options.argv.empty()) return std::unexpected(std::string{"no program given"});
    auto in = make_stdio(options.in, true);
    if (!in) return std::unexpected(in.error());
    auto out = make_stdio(options.out, false);
    if (!out) return std::unexpected(out.error());
    auto err = make_stdio(options.err, false);
    if (!err) return std::unexpected(err.error());
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(errno_text(errno));
    Fd report_read{report[0]};
    Fd report_write{report[1]};

    // The strings are built before the fork, since in the child of a threaded process another
    // thread's heap lock may stay held forever.
    std::vector<std::string> argv_texts = options.argv;
    std::vector<std::string> env_texts = options.environment.value_or(std::vector<std::string>{});
    auto argv = c_strings(argv_texts);
    auto envp = c_strings(env_texts);
    std::string cwd = options.cwd ? options.cwd->string() : std::string{};
    pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) return std::unexpected(errno_text(errno));
    if (pid == 0) {
        exec_child(options, parent, in->child.get(), out->child.get(), err->child.get(), report_write.get(),
                   argv.data(), options.environment ? envp.data() : environ, options.cwd ? cwd.c_str() : nullptr);
    }
    // Without this the read below would never reach end-of-file: a successful exec closes only the
    // child's copy of the write end.
    report_write.reset();
    Child child;
    child.pid_ = pid;
    child.leads_group_ = options.new_process_group;
    int child_error = 0;
    ssize_t got;
    do {
        got = ::read(report_read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    // A whole int means setup or exec failed. The child is on its way to _exit, so the blocking
    // wait is short, and reaped_ keeps the destructor off the pid.
    if (got == static_cast<ssize_t>(sizeof child_error)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        child.reaped_ = true;
        return std::unexpected(errno_text(child_error));
    }
    child.in = std::move(in->parent);
    child.out = std::move(out->parent);
    child.err = std::move(err->parent);
    return child;
}

void kill_child_tree(Child& child) {
    // kill(-1) would signal every process this user may signal, and a reaped pid may already
    // belong to another process.
    if (child.pid() <= 0 || child.reaped()) return;
    if (child.leads_group()) ::killpg(child.pid(), SIGKILL);
    ::kill(child.pid(), SIGKILL);
}

void stop_child_tree(Child& child, std::chrono::milliseconds grace) {
    if (child.pid() <= 0 || child.reaped()) return;
    if (child.leads_group()) ::killpg(child.pid(), SIGTERM);
    ::kill(child.pid(), SIGTERM);
    // This wait does not reap, so the group id is still held and the SIGKILL can reach members
    // that outlived the leader.
    wait_for_exit(child, grace);
    kill_child_tree(child);
}

void wait_for_exit(const Child& child, std::chrono::milliseconds limit) {
    auto start = std::chrono::steady_clock::now();
    while (true) {
        auto exited = child.has_exited();
        if (!exited || *exited) return;
        if (std::chrono::steady_clock::now() - start >= limit) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// thread_ is declared last, so the mutex, queue and flag exist before run() uses them.
SpawnThread::SpawnThread() : thread_([this] { run(); }) {}

SpawnThread::~SpawnThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::expected<Child, std::string> SpawnThread::spawn(const SpawnOptions& options) {
    std::packaged_task<std::expected<Child, std::string>()> task([&options] { return env::spawn(options); });
    auto result = task.get_future();
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return std::unexpected(std::string{"shutting down"});
        // std::function needs a copyable target and packaged_task only moves, so the queue holds a
        // reference. The caller stays in result.get() until the job delivers.
        jobs_.emplace_back([&task] { task(); });
    }
    wake_.notify_one();
    return result.get();
}

void SpawnThread::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        while (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        // Tested only with an empty queue, so jobs accepted before shutdown still run and their
        // callers get an answer.
        if (stopping_) return;
    }
}

namespace {

// Both output pipes of a running child, read as bytes arrive so that a child
// writing more than a pipe holds never stalls on a full one.
class OutputDrain {
public:
    // Index 0 is stdout and index 1 stderr in both arrays. The drain only borrows, so child and
    // output must outlive it.
    OutputDrain(Child& child, CommandOutput& output)
        : fds_{{{child.out.get(), POLLIN, 0}, {child.err.get(), POLLIN, 0}}}, sinks_{&output.out, &output.err} {}

    bool finished() const { return fds_[0].fd < 0 && fds_[1].fd < 0; }

    // Waits up to `limit` for output and takes what arrived; an error is the
    // system's description of a failed wait.
    std::expected<void, std::string> take(std::chrono::milliseconds limit) {
        if (::poll(fds_.data(), fds_.size(), static_cast<int>(limit.count())) < 0 && errno != EINTR) {
            return std::unexpected(errno_text(errno));
        }
        for (std::size_t i = 0; i < fds_.size(); ++i) {
            // A closed writer can show as POLLHUP without POLLIN, so any event leads to a read,
            // which then finds the end.
            if (fds_[i].fd < 0 || fds_[i].revents == 0) continue;
            char buffer[65536];
            auto got = read_some(fds_[i].fd, buffer);
            if (got && *got > 0) {
                sinks_[i]->append(buffer, *got);
            } else {
                fds_[i].fd = -1;  // the end of the stream (poll skips it from now on)
            }
        }
        return {};
    }

private:
    std::array<pollfd, 2> fds_;
    std::array<std::string*, 2> sinks_;
};

std::vector<std::string> environment_with(std::string_view entry) {
    std::vector<std::string> entries;
    // The name keeps its "=", so GIT_TERMINAL_PROMPT= does not match a longer name. The entry must
    // hold one, or npos + 1 wraps to 0 and the empty prefix drops every variable.
    auto name = entry.substr(0, entry.find('=') + 1);
    for (char** item = environ; *item != nullptr; ++item) {
        if (std::string_view{*item}.starts_with(name)) continue;
        entries.emplace_back(*item);
    }
    entries.emplace_back(entry);
    return entries;
}

}  // namespace

std::optional<std::string> command_stdout(const std::string& program, const std::vector<std::string>& args) {
    SpawnOptions options;
    options.argv.push_back(program);
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.out = Stdio::pipe;
    options.new_process_group = false;
    auto child = spawn(options);
    if (!child) return std::nullopt;
    // Read before waiting: a child blocked on a full pipe would never exit.
    std::string bytes = read_to_end(child->out.get());
    auto code = child->wait();
    if (!code || *code != 0 || child->ended_by_signal()) return std::nullopt;
    std::string text = unicode::trim_ascii_space(unicode::replace_invalid_utf8(bytes));
    if (text.empty()) return std::nullopt;
    return text;
}

std::expected<CommandOutput, std::string> command_output_timeout(const std::string& program,
                                                                 const std::vector<std::string>& args) {
    return command_output_bounded(program, args, {});
}

std::expected<CommandOutput, std::string> command_output_bounded(const std::string& program,
                                                                 const std::vector<std::string>& args,
                                                                 OutputLimits limits) {
    using namespace std::chrono_literals;
    SpawnOptions options;
    options.argv.push_back(program);
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.environment = environment_with("GIT_TERMINAL_PROMPT=0");
    options.out = Stdio::pipe;
    options.err = Stdio::pipe;
    auto child = spawn(options);
    if (!child) return std::unexpected(child.error());

    CommandOutput output;
    OutputDrain drain(*child, output);
    auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> exited_at;
    while (true) {
        auto now = std::chrono::steady_clock::now();
        if (!exited_at) {
            auto exited = child->has_exited();
            if (!exited) return std::unexpected(exited.error());
            if (*exited) exited_at = now;
        }
        // After the exit, a grandchild still holding the pipes open must not
        // hold the caller: what it has not written within 300 ms is dropped.
        if (exited_at && (drain.finished() || now - *exited_at >= 300ms)) break;
        // Applies only while the child runs: an exit seen at 1990 ms may still be drained until
        // about 2290 ms.
        if (!exited_at && now - start >= limits.time) {
            kill_child_tree(*child);
            // The wait gives the destructor's try_wait() an exited child to reap.
            wait_for_exit(*child, 400ms);
            return std::unexpected(std::string{"timeout"});
        }
        // Once both streams have ended, poll just sleeps these 20 ms, which paces the loop until
        // the exit.
        if (auto taken = drain.take(20ms); !taken) return std::unexpected(taken.error());
        if (output.out.size() > limits.bytes || output.err.size() > limits.bytes) {
            kill_child_tree(*child);
            wait_for_exit(*child, 400ms);
            return std::unexpected(std::string{"output limit"});
        }
    }
    auto code = child->try_wait();
    if (!code) return std::unexpected(code.error());
    output.status = code->value_or(0);
    return output;
}

}  // namespace plinthwick::env
