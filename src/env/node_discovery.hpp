#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::env {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    auto operator<=>(const Version&) const = default;
};

// Never fails: anything that is not a plain number counts as 0.
Version parse_semver(std::string_view text);

// The agent host needs Node.js 20.19 or later (patch ignored).
bool meets_version_floor(const Version& version);

// Network mounts, removable media and cloud-synced folders, which may hang or
// vanish; never probed.
bool path_looks_remote(const std::filesystem::path& path);

// `node -v` through the bounded runner; trimmed, or nothing.
std::optional<std::string> read_node_version_string(const std::filesystem::path& binary);

std::optional<std::filesystem::path> nvm_default_node(const std::filesystem::path& nvm_dir);
std::vector<std::filesystem::path> nvm_nodes(const std::filesystem::path& nvm_dir);

struct DetectionInputs {
    std::filesystem::path home;
    std::filesystem::path nvm_dir;
    std::optional<std::string> inherited_path;
    // Our own private runtime, never reported as detected.
    std::filesystem::path private_runtime_dir;
};

DetectionInputs detection_inputs(const std::filesystem::path& home, const std::filesystem::path& private_runtime_dir);

// The first acceptable Node.js found on the computer, probing at most 6 binaries.
std::optional<std::filesystem::path> find_detected_node(const DetectionInputs& inputs);

}  // namespace plinthwick::env
