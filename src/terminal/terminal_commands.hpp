#pragma once

#include "env/places.hpp"
#include "ipc/command_table.hpp"
#include "terminal/terminal_state.hpp"

namespace plinthwick::terminal {

// The user's login shell in the home folder, its PATH led by the chosen
// Node.js runtime's folders when one is found.
TerminalOptions login_shell_options(const env::Places& places);

// Binds terminal_open, terminal_write, terminal_ack, terminal_resize and
// terminal_close to the managed `state`, which outlives the table.
void bind_terminal_commands(ipc::CommandTable& table, TerminalState& state);

}  // namespace plinthwick::terminal
