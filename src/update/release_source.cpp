/*
 * Builds the release server's base address, from the environment or else the build setting, and
 * the manifest's address beneath it.
 */
#include "update/release_source.hpp"

#include <cstdlib>

#ifndef PLINTHWICK_RELEASE_BASE_URL
#error "PLINTHWICK_RELEASE_BASE_URL must name the release server (set by CMake)"
#endif

namespace plinthwick::update {

std::string release_base_url() {
    const char* forced = std::getenv("PLINTHWICK_RELEASE_BASE_URL");
    // A variable set to an empty string counts as unset.
    std::string base = forced != nullptr && *forced != '\0' ? forced : PLINTHWICK_RELEASE_BASE_URL;
    if (!base.ends_with('/')) base += '/';
    return base;
}

std::string manifest_url() {
    return release_base_url() + "latest.json";
}

}  // namespace plinthwick::update
