#include "desktop/desktop_commands.hpp"

#include <utility>

namespace plinthwick::desktop {

void bind_desktop_commands(ipc::CommandTable& table, std::shared_ptr<DirectoryPicker> picker,
                           std::shared_ptr<InputStateReader> input) {
    using ipc::CommandCall;
    table.bind("available_project_directories",
               [](const CommandCall& call) { return available_project_directories(call.args); });
    table.bind("pick_directory", [picker](const CommandCall&) { return pick_directory(*picker); });
    table.bind("pick_node_binary", [picker](const CommandCall&) { return pick_node_binary(*picker); });
    table.bind("open_external_url", [](const CommandCall& call) { return open_external_url(call.args); });
    table.bind("open_local_path", [](const CommandCall& call) { return open_local_path(call.args); });
    table.bind("desktop_computer_name", [](const CommandCall&) { return desktop_computer_name(); });
    table.bind("board_drag_buttons", [input = std::move(input)](const CommandCall& call) {
        return board_drag_buttons(call.window_label, *input);
    });
}

}  // namespace plinthwick::desktop
