/*
 * Works out the folders the helpers use from the process environment and the password database.
 * The home folder is settled first because the product folder may fall back to a subfolder of it;
 * the resource folder and the checkout come from the caller unchanged.
 */
#include "env/places.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace plinthwick::env {

namespace {

// The view points into the environment block itself, so callers copy it into a path at once; a
// later change to the variable could leave it dangling.
std::optional<std::string_view> non_empty_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string_view{value};
}

}  // namespace

std::filesystem::path home_from_environment() {
    if (auto home = non_empty_variable("HOME")) return std::filesystem::path{*home};
    if (const passwd* entry = getpwuid(getuid());
        entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0') {
        return std::filesystem::path{entry->pw_dir};
    }
    return std::filesystem::path{"."};
}

std::filesystem::path product_dir_from_environment(const std::filesystem::path& home) {
    if (auto dir = non_empty_variable("PLINTHWICK_HOME")) return std::filesystem::path{*dir};
    return home / ".plinthwick";
}

Places places_from_environment(std::optional<std::filesystem::path> resource_dir, std::filesystem::path repo_root) {
    Places places;
    places.home = home_from_environment();
    places.product_dir = product_dir_from_environment(places.home);
    places.resource_dir = std::move(resource_dir);
    places.repo_root = std::move(repo_root);
    return places;
}

}  // namespace plinthwick::env
