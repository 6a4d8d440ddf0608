#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "env/places.hpp"

namespace plinthwick::agent {

// "NAME=value" entries of the current process.
std::vector<std::string> current_environment();

// The local kind: everything inherited, with PATH rebuilt around the chosen Node.js.
std::vector<std::string> local_host_environment(const std::vector<std::string>& inherited,
                                                const std::filesystem::path& node_binary, const env::Places& places);

// The remote kind runs other members' work: only an allow-list survives, PATH
// is fixed and FENNICK_REMOTE_RUN is "1".
std::vector<std::string> remote_host_environment(const std::vector<std::string>& inherited,
                                                 const std::filesystem::path& node_binary);

}  // namespace plinthwick::agent
