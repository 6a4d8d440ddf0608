#pragma once

#include "common/json.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::desktop {

// {"paths": [[id, path], ...]}: the ids, in input order and once per pair,
// whose path is absolute and names an existing folder (links followed).
// Paths are used as given, not trimmed.
ipc::CommandResult available_project_directories(const Json& args);

}  // namespace plinthwick::desktop
