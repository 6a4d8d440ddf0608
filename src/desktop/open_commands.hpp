#pragma once

#include "common/json.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::desktop {

// {"path": string}: hands an existing local file or folder to the system
// opener (xdg-open) and answers null without waiting for it. Refuses what
// the opener would run rather than open: executable files and desktop
// launchers.
ipc::CommandResult open_local_path(const Json& args);

// {"url": string}: hands an http or https address without white space to
// the system opener and answers null without waiting for it.
ipc::CommandResult open_external_url(const Json& args);

}  // namespace plinthwick::desktop
