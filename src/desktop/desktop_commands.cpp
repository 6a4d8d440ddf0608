#include "desktop/desktop_commands.hpp"

#include <utility>

namespace plinthwick::desktop {

std::vector<NamedCommandBody> desktop_command_bodies(std::shared_ptr<DirectoryPicker> picker,
                                                     std::shared_ptr<InputStateReader> input) {
    using ipc::CommandCall;
    return {
        {"available_project_directories",
         [](const CommandCall& call) { return available_project_directories(call.args); }},
        {"pick_directory", [picker](const CommandCall&) { return pick_directory(*picker); }},
        {"pick_node_binary", [picker](const CommandCall&) { return pick_node_binary(*picker); }},
        {"open_external_url", [](const CommandCall& call) { return open_external_url(call.args); }},
        {"open_local_path", [](const CommandCall& call) { return open_local_path(call.args); }},
        {"desktop_computer_name", [](const CommandCall&) { return desktop_computer_name(); }},
        {"board_drag_buttons",
         [input = std::move(input)](const CommandCall& call) {
             return board_drag_buttons(call.window_label, *input);
         }},
    };
}

}  // namespace plinthwick::desktop
