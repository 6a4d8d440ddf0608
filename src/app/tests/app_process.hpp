#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.hpp"

namespace plinthwick::testing {

// The fixture build of the application, started in a private folder (data,
// single-instance lock, control socket) and driven through its test control.
class AppProcess {
public:
    AppProcess();
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // An environment variable for the application's process; before start().
    void set_env(std::string name, std::string value) { env_.emplace_back(std::move(name), std::move(value)); }
    // Another copy of the fixture program to start (an installed bundle's); before start().
    void set_program(std::filesystem::path program) { program_ = std::move(program); }
    // The arguments the application is launched with (a link of its scheme, say); before start().
    void set_args(std::vector<std::string> args) { args_ = std::move(args); }

    // Starts the application and connects to its control socket.
    bool start();

    // One control request; the answer's "ok" value, or its "error" text.
    std::expected<Json, std::string> request(const Json& request);
    // Runs `script` as the body of an async function in the window's page.
    std::expected<Json, std::string> eval(const std::string& script, const std::string& label = "main");
    // Polls `script` until it answers true.
    bool wait_until(const std::string& script, const std::string& label = "main",
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool wait_for_visible(const std::string& label, bool visible);

    // Another launch with the same folders and these arguments; its exit code, or none if it did not end.
    std::optional<int> launch_again(std::chrono::milliseconds timeout, const std::vector<std::string>& args = {});
    // A signal to the application's process, as the system would send it.
    void send_signal(int signal);
    // Waits for the application to end; its exit code.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);

    const std::filesystem::path& dir() const { return dir_; }
    // The product folder (PLINTHWICK_HOME) of the application and its agent hosts.
    std::filesystem::path product_dir() const { return dir_ / "product"; }

private:
    pid_t spawn(bool with_control, const std::vector<std::string>& args);

    std::filesystem::path dir_;
    std::filesystem::path program_ = PLINTHWICK_FIXTURE_APP;
    std::vector<std::pair<std::string, std::string>> env_;
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    int control_ = -1;
    std::optional<int> exit_code_;
};

}  // namespace plinthwick::testing
