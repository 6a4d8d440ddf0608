#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/event_sink.hpp"
#include "common/json.hpp"
#include "env/env_status.hpp"

namespace plinthwick::env {

inline constexpr const char* install_busy = "Installazione gi\u00e0 in corso.";

// Installs or starts the tools the agents need, one at a time in the whole
// application: "git", "docker", "docker-start", "node-system" and
// "node-bundled". Progress lines go to every window as "desktop-env-log".
class ToolInstaller {
public:
    struct Options {
        // For tests: where programs are looked for (default: the probe's own).
        std::optional<ProbeInputs> inputs;
        // Where the private runtime's archive is downloaded to.
        std::filesystem::path temp_root = std::filesystem::temp_directory_path();
    };

    ToolInstaller(EventSink& sink, StatusProbe& probe) : ToolInstaller(sink, probe, Options{}) {}
    ToolInstaller(EventSink& sink, StatusProbe& probe, Options options);

    // {status, pending, error}: a step's failure is its error beside a fresh
    // status. Refuses with "Installazione già in corso." while another runs.
    std::expected<Json, std::string> install(std::string_view tool);

private:
    // Whether the step handed work to a service still starting, or its failure.
    std::expected<bool, std::string> run_step(std::string_view tool);
    bool claim();
    void release();

    EventSink& sink_;
    StatusProbe& probe_;
    Options options_;
    std::mutex mutex_;
    bool installing_ = false;
};

}  // namespace plinthwick::env
