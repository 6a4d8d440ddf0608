#pragma once

#include "ipc/command_table.hpp"
#include "shell/media_access.hpp"

namespace plinthwick::shell {

// media_permission_status (the codes of microphone, camera and screen) and
// request_media_permission {kind} (the kind's code after asking).
void bind_media_commands(ipc::CommandTable& table, MediaConsent& consent);

}  // namespace plinthwick::shell
