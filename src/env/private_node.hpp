#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "env/install_log.hpp"
#include "env/places.hpp"

namespace plinthwick::env {

inline constexpr std::string_view private_node_version = "v20.19.0";

// "node-v20.19.0-linux-x64" for this build's architecture.
std::string private_node_archive_name();

struct NodeDownload {
    // The distribution site, e.g. "https://nodejs.org" (no final slash).
    std::string distribution_url;
    // Where the private temporary folder for the archive is made.
    std::filesystem::path temp_root = std::filesystem::temp_directory_path();
};

// Installs the application's private Node.js runtime into
// <product>/runtime/node, logging under "node". The archive is streamed to
// a private temporary folder while its SHA-256 is computed, and unpacked
// only when that matches the checksum the distribution publishes beside it
// (SHASUMS256.txt); otherwise nothing is unpacked and the runtime in place
// stays. Does nothing when the application already has its own runtime.
std::expected<void, std::string> install_private_node(const InstallLog& log, const Places& places,
                                                      const NodeDownload& download);

}  // namespace plinthwick::env
