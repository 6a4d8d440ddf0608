/*
 * Runs one named install or start step at a time and answers with a freshly probed status. An
 * install call claims the single slot, dispatches on the tool name, gives the slot back and then
 * builds the reply. A refused claim is the call's own error, whereas a failed step travels inside
 * the JSON reply.
 */
#include "env/tool_install.hpp"

#include "env/install_log.hpp"
#include "env/install_settings.hpp"
#include "env/node_config.hpp"
#include "env/private_node.hpp"
#include "env/system_packages.hpp"

namespace plinthwick::env {

namespace {

// Takes the install's result already computed, so a failed install returns its error before the
// Node preference is touched; false means nothing is still starting.
std::expected<bool, std::string> with_node_choice(const Places& places, std::expected<void, std::string> installed,
                                                  std::string_view preference) {
    if (!installed) return std::unexpected(installed.error());
    if (auto chosen = choose_node(places, preference, std::nullopt); !chosen) return std::unexpected(chosen.error());
    return false;
}

}  // namespace

ToolInstaller::ToolInstaller(EventSink& sink, StatusProbe& probe, Options options)
    : sink_(sink), probe_(probe), options_(std::move(options)) {}

// The mutex guards just the flag, not the whole installation, so a second caller is refused at
// once instead of waiting.
bool ToolInstaller::claim() {
    std::lock_guard lock(mutex_);
    if (installing_) return false;
    installing_ = true;
    return true;
}

void ToolInstaller::release() {
    std::lock_guard lock(mutex_);
    installing_ = false;
}

std::expected<bool, std::string> ToolInstaller::run_step(std::string_view tool) {
    const Places& places = probe_.places();
    InstallSettings settings = read_install_settings(places);
    ProbeInputs inputs = options_.inputs ? *options_.inputs : probe_inputs(places);
    InstallLog log(sink_);
    SystemChange change{log, settings, inputs};

    if (tool == "git") {
        auto installed = install_system_package(change, "git", SystemPackage::git);
        if (!installed) return std::unexpected(installed.error());
        return false;
    }
    // "docker-start" skips the install and goes straight to the service start; for "docker", a
    // failed install returns before it.
    if (tool == "docker" || tool == "docker-start") {
        if (tool == "docker") {
            auto installed = install_system_package(change, "docker", SystemPackage::docker);
            if (!installed) return std::unexpected(installed.error());
        }
        auto started = start_docker_service(change);
        if (!started) return std::unexpected(started.error());
        return true;
    }
    if (tool == "node-system") {
        return with_node_choice(places, install_system_package(change, "node", SystemPackage::node), "system");
    }
    if (tool == "node-bundled") {
        NodeDownload download{settings.node_distribution_url, options_.temp_root};
        return with_node_choice(places, install_private_node(log, places, download), "bundled");
    }
    return std::unexpected(std::string{"Componente non riconosciuto."});
}

std::expected<Json, std::string> ToolInstaller::install(std::string_view tool) {
    if (!claim()) return std::unexpected(std::string{install_busy});
    std::expected<bool, std::string> outcome;
    // An exception has to become an ordinary error here, or release() would be skipped and later
    // calls would be refused as busy.
    try {
        outcome = run_step(tool);
    } catch (const std::exception& fault) {
        outcome = std::unexpected(std::string{fault.what()});
    }
    release();
    return Json{{"status", probe_.fresh()},
                {"pending", outcome.value_or(false)},
                {"error", outcome ? Json(nullptr) : Json(outcome.error())}};
}

}  // namespace plinthwick::env
