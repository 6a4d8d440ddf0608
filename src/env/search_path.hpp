#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plinthwick::env {

// What the search path is built from; taken from the environment by default
// so that tests can give their own.
struct SearchPathInputs {
    std::filesystem::path home;
    std::optional<std::string> cargo_home;
    std::optional<std::string> inherited_path;
};

SearchPathInputs search_path_inputs(const std::filesystem::path& home);

// The PATH for children that must find the chosen Node.js and the user's
// developer tools even when the application was started without a login shell.
std::string enrich_path(const std::filesystem::path& node_binary, const SearchPathInputs& inputs);

}  // namespace plinthwick::env
