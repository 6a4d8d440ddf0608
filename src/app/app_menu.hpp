#pragma once

#include <expected>
#include <string>

#include "common/json.hpp"
#include "ipc/command_table.hpp"
#include "shell/shell.hpp"

namespace plinthwick::app {

// The application menu bar of the main window: built at start-up with the
// Italian defaults, rebuilt whole whenever the web UI sends the labels of
// its language. Main thread only.
std::expected<void, std::string> install_native_menu(shell::Shell& shell);

// The body of set_native_menu_labels {labels}: null, or the error's text
// (the bar in place stays then).
ipc::CommandResult set_native_menu_labels(shell::Shell& shell, const Json& args);

// Binds set_native_menu_labels; `shell` must outlive the table's use.
void bind_menu_commands(ipc::CommandTable& table, shell::Shell& shell);

}  // namespace plinthwick::app
