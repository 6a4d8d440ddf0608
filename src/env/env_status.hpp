#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "env/node_discovery.hpp"
#include "env/places.hpp"

namespace plinthwick::env {

// Where the probes look; taken from the environment by default so tests can
// hide or plant programs.
struct ProbeInputs {
    std::filesystem::path home;
    std::optional<std::string> inherited_path;
    // Searched before PATH: a desktop launcher may start us with a short PATH.
    std::vector<std::filesystem::path> fixed_folders;
    // The Docker Engine's socket; DOCKER_HOST set means the user points elsewhere.
    std::filesystem::path docker_socket;
    bool docker_host_set = false;
    DetectionInputs node_detection;
};

ProbeInputs probe_inputs(const Places& places);

// The fixed folders, then the user's tool folders, then PATH (first
// occurrence kept), skipping network and removable mounts.
std::optional<std::filesystem::path> find_binary(std::string_view name, const ProbeInputs& inputs);

// {installed, path, version, error, installHint, downloadUrl}
Json probe_git(const ProbeInputs& inputs);
// {installed, running, path, version, error, downloadUrl}
Json probe_docker(const ProbeInputs& inputs);
// {available, path, version}: available when it answers `-v` with 20.19 or later.
Json binary_from_path(const std::optional<std::filesystem::path>& path);
// {preference, ready, bundled, system, active, error}
Json probe_node(const Places& places, const ProbeInputs& inputs);

// The whole record {ready, os, git, node, docker, installer}, unbounded apart
// from the 2 s limit of every program it starts. A fault the Docker probe
// throws (no thread or pipe left, no memory) becomes the error of its record.
Json collect_status(const Places& places, const ProbeInputs& inputs,
                    Json (*docker_probe)(const ProbeInputs&) = probe_docker);
Json unavailable_status(const std::string& reason);

inline constexpr const char* status_too_slow = "Verifica ambiente troppo lenta.";

// The bounded environment probe. A caller waits at most `limit`; callers that
// ask while a probe is running share it instead of starting another (the
// setup screen polls, and each probe starts up to a dozen programs). After a
// settings change `fresh` waits for a probe started after the change.
class StatusProbe {
public:
    explicit StatusProbe(Places places, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // For tests: the inputs of every probe.
    StatusProbe(Places places, ProbeInputs inputs, std::chrono::milliseconds limit);

    Json current();
    Json fresh();
    const Places& places() const { return places_; }

private:
    Json wait(std::shared_future<Json> probe);
    std::shared_future<Json> start();

    Places places_;
    std::optional<ProbeInputs> inputs_;
    std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::optional<std::shared_future<Json>> in_flight_;
};

// The runtime record of the settings page: {preference, customPath,
// bundledPath, bundledVersion, detectedPath, detectedVersion, path, version,
// source, error?} from the node part of a status.
Json node_runtime_record(const Json& status, const Places& places);

// "x86_64" or "aarch64": the architecture this executable was built for.
std::string build_cpu_arch();

}  // namespace plinthwick::env
