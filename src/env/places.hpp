#pragma once

#include <filesystem>
#include <optional>

namespace plinthwick::env {

// The folders the runtime helpers look in. The shell builds one at start-up
// and hands it down, so tests can point every helper at a scratch folder.
struct Places {
    std::filesystem::path home;
    // The hidden product folder (~/.plinthwick unless PLINTHWICK_HOME says otherwise).
    std::filesystem::path product_dir;
    // The application's packaged resources; absent when it cannot be determined.
    std::optional<std::filesystem::path> resource_dir;
    // The source checkout the application was built from (may not exist).
    std::filesystem::path repo_root;

    std::filesystem::path node_settings_file() const { return product_dir / "pi" / "node.json"; }
    std::filesystem::path private_runtime_dir() const { return product_dir / "runtime" / "node"; }
};

// HOME when it is set and not empty, else the password database's entry, else ".".
// An empty HOME is not used: it would make every product path relative to the
// working folder.
std::filesystem::path home_from_environment();

// PLINTHWICK_HOME when set and not empty, else <home>/.plinthwick.
std::filesystem::path product_dir_from_environment(const std::filesystem::path& home);

Places places_from_environment(std::optional<std::filesystem::path> resource_dir, std::filesystem::path repo_root);

}  // namespace plinthwick::env
