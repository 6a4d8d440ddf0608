/*
 * Runs the application as a child process in a temporary folder of its own and talks to it over
 * its control socket. start must succeed before any request; eval and the waits for a script or a
 * window all go through request, which sends one line and blocks for one line back. pid_ is set to
 * -1 once the child is reaped, so that later calls neither signal nor wait for a process that is
 * gone, and its code stays in exit_code_.
 */
#include "app_process.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace plinthwick::testing {

namespace {

using namespace std::chrono_literals;

// Polls, since waitpid has no timeout. An end by a signal is given as 128 plus its number, as
// shells do: SIGTERM (15) reads as 143. Nothing returned means the child wasn't seen to end in
// time and still has to be reaped.
std::optional<int> wait_pid(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

}  // namespace

AppProcess::AppProcess() {
    char pattern[] = "/tmp/plinthwick-desktop-XXXXXX";
    dir_ = ::mkdtemp(pattern);
}

AppProcess::~AppProcess() {
    if (control_ >= 0) ::close(control_);
    // The check matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        if (!wait_pid(pid_, 3s)) {
            ::kill(pid_, SIGKILL);
            wait_pid(pid_, 3s);
        }
    }
    // The overload with an error code doesn't throw for a file that can't be removed, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

pid_t AppProcess::spawn(bool with_control, const std::vector<std::string>& args) {
    // Built before the fork: the child only sets its environment and executes.
    std::vector<char*> argv{const_cast<char*>(program_.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    // Only the child goes on from here. If the program can't be executed it exits with 127, which
    // start then finds as the exit code.
    if (pid != 0) return pid;
    ::setenv("PLINTHWICK_DATA_DIR", (dir_ / "data").c_str(), 1);
    ::setenv("PLINTHWICK_INSTANCE_DIR", (dir_ / "instance").c_str(), 1);
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("PLINTHWICK_HOME", product_dir().c_str(), 1);
    ::unsetenv("PLINTHWICK_AGENT_HOST_SETTINGS");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    // No session bus unless a test gives one: the tests never reach the
    // desktop's own (its tray, its notifications) when run on a desktop.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-session-bus").string()).c_str(), 1);
    // Set after the defaults, so a test's value wins over them, but before the control variable,
    // which a test can't change this way.
    for (const auto& [name, value] : env_) ::setenv(name.c_str(), value.c_str(), 1);
    // A second launch must not inherit the variable: it would remove the first one's socket and
    // listen in its place.
    if (with_control)
        ::setenv("PLINTHWICK_TEST_CONTROL", (dir_ / "control.sock").c_str(), 1);
    else
        ::unsetenv("PLINTHWICK_TEST_CONTROL");
    ::execv(program_.c_str(), argv.data());
    ::_exit(127);
}

void AppProcess::send_signal(int signal) {
    if (pid_ > 0 && !exit_code_) ::kill(pid_, signal);
}

bool AppProcess::start() {
    pid_ = spawn(true, args_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (dir_ / "control.sock").c_str());
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // The socket appears only once the application is built, so connecting is retried for up to 20
    // seconds, with a new socket each time because a failed one can't be relied on for another
    // connect.
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            control_ = fd;
            return true;
        }
        ::close(fd);
        int status = 0;
        // A child that ended before listening stops the wait at once, with its code kept for
        // wait_exit.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::expected<Json, std::string> AppProcess::request(const Json& request) {
    auto line = request.dump() + "\n";
    if (::write(control_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return std::unexpected(std::string("control socket closed"));
    }
    // Read byte by byte, so nothing after the newline is taken. If the application ends meanwhile,
    // the text is empty or cut short, fails to parse and is reported as no answer.
    std::string answer;
    char c;
    while (::read(control_, &c, 1) == 1 && c != '\n') answer += c;
    auto json = Json::parse(answer, nullptr, false);
    if (json.is_discarded()) return std::unexpected("no answer to " + request.dump());
    if (json.contains("error")) return std::unexpected(json["error"].get<std::string>());
    return json["ok"];
}

std::expected<Json, std::string> AppProcess::eval(const std::string& script, const std::string& label) {
    return request({{"op", "eval"}, {"label", label}, {"script", script}});
}

bool AppProcess::wait_until(const std::string& script, const std::string& label, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto answer = eval(script, label);
        // An error, as from a page not ready yet, counts as not yet. The script must return true
        // itself: a 1 doesn't compare equal.
        if (answer && *answer == true) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

bool AppProcess::wait_for_visible(const std::string& label, bool visible) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        auto windows = request({{"op", "windows"}});
        if (windows) {
            for (const auto& window : *windows) {
                if (window["label"] == label && window["visible"] == visible) return true;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Starts the program again on the same data and instance folders while the first may still run.
// Nothing returned means it hadn't ended by the timeout and was killed.
std::optional<int> AppProcess::launch_again(std::chrono::milliseconds timeout, const std::vector<std::string>& args) {
    pid_t second = spawn(false, args);
    auto code = wait_pid(second, timeout);
    if (!code) {
        ::kill(second, SIGKILL);
        wait_pid(second, 3s);
    }
    return code;
}

std::optional<int> AppProcess::wait_exit(std::chrono::milliseconds timeout) {
    // Already reaped: the stored code is given again. After a timeout pid_ is kept, so the wait
    // can be repeated.
    if (pid_ < 0) return exit_code_;
    auto code = wait_pid(pid_, timeout);
    if (code) pid_ = -1;
    exit_code_ = code;
    return code;
}

}  // namespace plinthwick::testing
