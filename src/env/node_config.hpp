#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "env/places.hpp"

namespace plinthwick::env {

// The user's Node.js choice, kept in <product>/pi/node.json.
struct NodeConfig {
    std::optional<std::string> path;
    // "system", "bundled", or anything else for the automatic order.
    std::optional<std::string> preference;
    bool operator==(const NodeConfig&) const = default;
};

// Never fails: a missing or malformed file reads as an empty config.
NodeConfig read_node_config(const Places& places);

// Writes through a temporary file and a rename, so a crash cannot leave a
// truncated file that would silently drop the user's choice. An empty config
// deletes the file.
std::expected<void, std::string> write_node_config(const Places& places, const NodeConfig& config);

// A non-blank path selects it with preference "system"; otherwise "bundled".
std::expected<void, std::string> write_custom_node_path(const Places& places, const std::optional<std::string>& path);

// Stores the user's choice of runtime kind: "system" (with an optional path,
// stored trimmed and unchecked; blank keeps the stored one) or "bundled"
// (clears the path). Anything else fails with "Scelta Node non valida.".
std::expected<void, std::string> choose_node(const Places& places, std::string_view preference,
                                             const std::optional<std::string>& path);

// "~" expansion; a folder becomes its bin/node or node when one exists.
std::filesystem::path normalize_node_path(const Places& places, std::string_view text);

// The application's own runtime: shipped in the resources, else the private one.
std::optional<std::filesystem::path> find_plinthwick_node(const Places& places);

struct NodeChoice {
    std::filesystem::path path;
    std::string source;  // "custom", "bundled" or "detected"
    bool operator==(const NodeChoice&) const = default;
};

std::expected<NodeChoice, std::string> resolve_node_choice(const std::optional<std::string>& preference,
                                                           const std::optional<std::filesystem::path>& custom,
                                                           const std::optional<std::filesystem::path>& own,
                                                           const std::optional<std::filesystem::path>& detected);

// Reads the settings and runs the full detection every time (blocking).
std::expected<NodeChoice, std::string> resolve_node_binary(const Places& places);

}  // namespace plinthwick::env
