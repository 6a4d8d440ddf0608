#pragma once

#include "agent/pi_state.hpp"
#include "ipc/command_table.hpp"

namespace plinthwick::agent {

// Binds every command the agent host answers: the plain forwards of the
// host forward table and the session commands with bodies of their own.
// `state` must outlive the table's use.
void bind_agent_commands(ipc::CommandTable& table, PiState& state);

}  // namespace plinthwick::agent
