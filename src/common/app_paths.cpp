/*
 * Works out the resource and data folders from the running executable and the environment. The
 * paths are only put together: whether the data folder exists is not checked. resolve_app_paths
 * asks for the resources first and passes on the first failure.
 */
#include "common/app_paths.hpp"

#include <cstdlib>
#include <system_error>

#include "common/product.hpp"

namespace plinthwick {

namespace {

// Makes an unset variable and an empty one look the same, so callers need a single test.
std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_data_dir() {
    if (auto forced = env_or_empty("PLINTHWICK_DATA_DIR"); !forced.empty()) {
        return std::filesystem::path(forced);
    }
    // A relative value such as "data" is passed over in favour of HOME, as the XDG base directory
    // standard asks.
    if (auto xdg = env_or_empty("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
        return std::filesystem::path(xdg) / product::identifier;
    }
    auto home = env_or_empty("HOME");
    if (home.empty()) {
        return std::unexpected("Impossibile trovare la cartella dei dati: HOME non è impostata.");
    }
    return std::filesystem::path(home) / ".local" / "share" / product::identifier;
}

std::expected<std::filesystem::path, std::string> resolve_resources_dir() {
    std::error_code error;
    // The kernel's link names the running binary, whatever the working directory or argv[0].
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected("Impossibile trovare l'eseguibile: " + error.message());
    }
    return exe.parent_path();
}

std::expected<AppPaths, std::string> resolve_app_paths() {
    auto resources = resolve_resources_dir();
    if (!resources) return std::unexpected(resources.error());
    auto data = resolve_data_dir();
    if (!data) return std::unexpected(data.error());
    return AppPaths{*resources, *data};
}

}  // namespace plinthwick
