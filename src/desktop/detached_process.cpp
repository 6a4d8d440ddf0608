#include "desktop/detached_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

extern char** environ;

namespace plinthwick::desktop {
namespace {

std::string system_message(int error) {
    return std::generic_category().message(error);
}

bool is_executable_file(const std::string& path) {
    struct stat entry {};
    return ::stat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Only async-signal-safe calls from here on: the parent may have other
// threads, whose locks the forked copy inherits in whatever state they were.
[[noreturn]] void report_error_and_exit(int error_pipe, int error) {
    while (::write(error_pipe, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

[[noreturn]] void exec_in_own_session(char* const argv[], int error_pipe) {
    error_pipe = ::fcntl(error_pipe, F_DUPFD_CLOEXEC, 3);  // keep it clear of 0-2
    ::setsid();
    sigset_t no_signals;
    ::sigemptyset(&no_signals);
    ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &default_action, nullptr);

    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) report_error_and_exit(error_pipe, errno);
    for (int stream = 0; stream <= 2; ++stream) {
        if (::dup2(null_fd, stream) < 0) report_error_and_exit(error_pipe, errno);
    }
    if (null_fd > 2) ::close(null_fd);
    // Descriptors of the application that lack close-on-exec must not leak
    // into the opened program; failing here (an old kernel) is harmless.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);

    ::execve(argv[0], argv, environ);
    report_error_and_exit(error_pipe, errno);
}

void wait_for_exit(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// 0 once the grandchild has run its program (the pipe closed on exec),
// otherwise the error it reported.
int read_start_error(int read_end) {
    int error = 0;
    ssize_t count = 0;
    while ((count = ::read(read_end, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

std::optional<std::string> find_program(std::string_view program, std::string_view search_path) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string_view::npos) {
        std::string path{program};
        return is_executable_file(path) ? std::optional{path} : std::nullopt;
    }
    std::size_t start = 0;
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        if (end == std::string_view::npos) end = search_path.size();
        std::string folder{search_path.substr(start, end - start)};
        if (folder.empty()) folder = ".";
        std::string candidate = folder + "/" + std::string{program};
        if (is_executable_file(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::expected<void, std::string> start_detached(std::string_view program, const std::string& argument) {
    const char* search_path = std::getenv("PATH");
    std::optional<std::string> resolved = find_program(program, search_path ? search_path : "");
    if (!resolved) return std::unexpected(system_message(ENOENT));

    // Built before forking: the child may not allocate.
    char* const argv[] = {resolved->data(), const_cast<char*>(argument.c_str()), nullptr};

    int error_pipe[2];
    if (::pipe2(error_pipe, O_CLOEXEC) != 0) return std::unexpected(system_message(errno));

    const pid_t intermediate = ::fork();
    if (intermediate < 0) {
        const int error = errno;
        ::close(error_pipe[0]);
        ::close(error_pipe[1]);
        return std::unexpected(system_message(error));
    }
    if (intermediate == 0) {
        ::close(error_pipe[0]);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) report_error_and_exit(error_pipe[1], errno);
        if (grandchild == 0) exec_in_own_session(argv, error_pipe[1]);
        ::_exit(0);
    }

    ::close(error_pipe[1]);
    wait_for_exit(intermediate);
    const int start_error = read_start_error(error_pipe[0]);
    ::close(error_pipe[0]);
    if (start_error != 0) return std::unexpected(system_message(start_error));
    return {};
}

}  // namespace plinthwick::desktop
