#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "env/places.hpp"

namespace plinthwick::env {

// Where the tool installer takes its programs and downloads from, kept in
// <product>/environment.json so a packager (or a test) can point it at its
// own package manager, authorisation helper or Node.js mirror.
struct InstallSettings {
    // The package manager program; absent: the first of apt-get, dnf, pacman
    // and zypper found on the computer. Its kind is read from its file name.
    std::optional<std::filesystem::path> package_manager;
    // The authorisation helper every system change runs through; absent: pkexec.
    std::optional<std::filesystem::path> pkexec;
    // The Node.js distribution site the private runtime comes from.
    std::string node_distribution_url = "https://nodejs.org";
};

std::filesystem::path install_settings_file(const Places& places);

// Never fails: a missing or malformed file, or a key of the wrong type,
// reads as the defaults for that key.
InstallSettings read_install_settings(const Places& places);

}  // namespace plinthwick::env
