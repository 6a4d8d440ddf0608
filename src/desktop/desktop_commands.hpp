#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "desktop/board_drag_buttons.hpp"
#include "desktop/computer_name.hpp"
#include "desktop/open_commands.hpp"
#include "desktop/pick_directory.hpp"
#include "desktop/project_directories.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::desktop {

struct NamedCommandBody {
    std::string_view name;
    ipc::CommandBody body;
};

// The bodies of the desktop commands under their command names, for the
// command table: available_project_directories, pick_directory,
// open_external_url, open_local_path, desktop_computer_name and
// board_drag_buttons. The bodies share `picker` and `input` with the shell.
std::vector<NamedCommandBody> desktop_command_bodies(std::shared_ptr<DirectoryPicker> picker,
                                                     std::shared_ptr<InputStateReader> input);

}  // namespace plinthwick::desktop
