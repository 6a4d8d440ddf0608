/*
 * Opens pseudo-terminal pairs, sizes them and starts a program on one. open_pty returns both ends
 * already sized; spawn_on_pty then gives the slave to a forked child and keeps the master for the
 * caller. A close-on-exec pipe tells the parent whether the program really started, so an exec
 * failure comes back as an ordinary error. Errors are the system's text for the failed call.
 */
#include "terminal/pty.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace plinthwick::terminal {

namespace {

std::string system_error_text(int error) {
    return std::strerror(error);
}

winsize to_winsize(TerminalSize size) {
    winsize window{};
    window.ws_col = size.cols;
    window.ws_row = size.rows;
    return window;
}

// The pointers reach into `values`, which must outlive them unchanged; the final null ends the
// list for execve.
std::vector<char*> c_strings(std::vector<std::string>& values) {
    std::vector<char*> pointers;
    for (auto& value : values) pointers.push_back(value.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(int slave, int report, const char* cwd, char* const* argv, char* const* envp) {
    // Blocked and ignored signals survive exec, so both are undone here, or the program would
    // inherit the application's choices.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        sigaction(signal_number, &default_action, nullptr);
    }
    // setsid comes first because only a session leader can take a controlling terminal.
    if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0 || dup2(slave, STDIN_FILENO) < 0 ||
        dup2(slave, STDOUT_FILENO) < 0 || dup2(slave, STDERR_FILENO) < 0 || chdir(cwd) < 0) {
        const int error = errno;
        (void)!write(report, &error, sizeof error);
        _exit(127);
    }
    if (slave > STDERR_FILENO) close(slave);
    execve(argv[0], argv, envp);
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    // _exit skips the exit handlers and stream buffers copied from the parent.
    _exit(127);
}

}  // namespace

TerminalSize clamp_size(TerminalSize size) {
    // Each side is raised on its own: 5 × 40 becomes 10 × 40.
    return {std::max<std::uint16_t>(size.cols, 10), std::max<std::uint16_t>(size.rows, 2)};
}

std::expected<PtyPair, std::string> open_pty(TerminalSize size) {
    Fd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!master.valid()) return std::unexpected(system_error_text(errno));
    if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) return std::unexpected(system_error_text(errno));
    std::array<char, 128> name{};
    // ptsname_r returns its error number, so errno is not consulted.
    if (int error = ptsname_r(master.get(), name.data(), name.size()); error != 0) {
        return std::unexpected(system_error_text(error));
    }
    Fd slave(open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave.valid()) return std::unexpected(system_error_text(errno));
    if (auto resized = resize_pty(master.get(), size); !resized) return std::unexpected(resized.error());
    return PtyPair{std::move(master), std::move(slave)};
}

std::expected<void, std::string> resize_pty(int master, TerminalSize size) {
    const winsize window = to_winsize(size);
    if (ioctl(master, TIOCSWINSZ, &window) != 0) return std::unexpected(system_error_text(errno));
    return {};
}

std::optional<pid_t> foreground_group(int master) {
    const pid_t group = tcgetpgrp(master);
    // Covers both a failed call (-1) and a terminal without a foreground group.
    if (group <= 0) return std::nullopt;
    return group;
}

std::expected<pid_t, std::string> spawn_on_pty(PtyPair& pty, const ShellLaunch& launch) {
    std::vector<std::string> argv_values = {launch.program};
    argv_values.insert(argv_values.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> env_values = launch.environment;
    // Built before the fork, since the child may not allocate memory.
    const auto argv = c_strings(argv_values);
    const auto envp = c_strings(env_values);
    const std::string cwd = launch.cwd.string();

    std::array<int, 2> report{};
    if (pipe2(report.data(), O_CLOEXEC) != 0) return std::unexpected(system_error_text(errno));
    Fd report_read(report[0]);
    Fd report_write(report[1]);

    const pid_t pid = fork();
    if (pid < 0) return std::unexpected(system_error_text(errno));
    if (pid == 0) exec_child(pty.slave.get(), report_write.get(), cwd.c_str(), argv.data(), envp.data());

    // With our write end still open, the read below would never see the end of the pipe.
    report_write.reset();
    pty.slave.reset();
    int child_error = 0;
    ssize_t got = 0;
    do {
        got = read(report_read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    // A successful exec closes the pipe and the read gets 0 bytes. A whole int is the child's
    // errno; that child is exiting, so it is reaped here and leaves no zombie.
    if (got == static_cast<ssize_t>(sizeof child_error)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(system_error_text(child_error));
    }
    return pid;
}

}  // namespace plinthwick::terminal
