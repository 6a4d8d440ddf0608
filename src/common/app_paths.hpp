#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace plinthwick {

// The two folders commands need: where the application's own files live (the
// executable's folder, e.g. runtime/pi-app/pi-host/ under it) and where the
// per-user data goes (the local store, web data, agent state).
struct AppPaths {
    std::filesystem::path resources_dir;
    std::filesystem::path data_dir;
};

// Environment override PLINTHWICK_DATA_DIR first (tests point it at a private
// folder), then $XDG_DATA_HOME/<identifier>, then ~/.local/share/<identifier>.
// The folder is not created here.
std::expected<std::filesystem::path, std::string> resolve_data_dir();

// The folder of the running executable.
std::expected<std::filesystem::path, std::string> resolve_resources_dir();

std::expected<AppPaths, std::string> resolve_app_paths();

}  // namespace plinthwick
