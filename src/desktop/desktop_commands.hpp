#pragma once

#include <memory>

#include "desktop/board_drag_buttons.hpp"
#include "desktop/computer_name.hpp"
#include "desktop/open_commands.hpp"
#include "desktop/pick_directory.hpp"
#include "desktop/project_directories.hpp"
#include "ipc/command_table.hpp"

namespace plinthwick::desktop {

// Binds the desktop commands: available_project_directories,
// pick_directory, pick_node_binary, open_external_url, open_local_path,
// desktop_computer_name and board_drag_buttons. The bodies share `picker`
// and `input` with the shell.
void bind_desktop_commands(ipc::CommandTable& table, std::shared_ptr<DirectoryPicker> picker,
                           std::shared_ptr<InputStateReader> input);

}  // namespace plinthwick::desktop
