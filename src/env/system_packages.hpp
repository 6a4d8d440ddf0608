#pragma once

#include <expected>
#include <string>

#include "env/env_status.hpp"
#include "env/install_log.hpp"
#include "env/install_settings.hpp"

namespace plinthwick::env {

enum class SystemPackage { git, docker, node };

// What a system change runs with: the settings' programs, else those found
// through the probe's folders.
struct SystemChange {
    const InstallLog& log;
    const InstallSettings& settings;
    const ProbeInputs& inputs;
};

// Installs the package with the computer's package manager through the
// authorisation helper (pkexec), logging under `tool`. Refuses clearly when
// no supported package manager or no authorisation helper is available,
// and when the user declines the authorisation.
std::expected<void, std::string> install_system_package(const SystemChange& change, std::string_view tool,
                                                        SystemPackage package);

// Starts the Docker Engine service through the authorisation helper.
std::expected<void, std::string> start_docker_service(const SystemChange& change);

}  // namespace plinthwick::env
