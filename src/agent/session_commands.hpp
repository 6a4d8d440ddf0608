#pragma once

#include "agent/pi_state.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::agent {

// The session commands whose request is more than their arguments. Each
// takes the command's argument object (already type-checked by the
// dispatcher), blocks until the host has answered and resolves with its
// result unchanged.

// {input}: the run input, sent as a prompt on the remote kind when
// input.remote is the boolean true.
ipc::CommandResult pi_prompt(PiState& state, const Json& args);
// {providerId, remote?}: always the local kind, "remote" always sent.
ipc::CommandResult pi_login(PiState& state, const Json& args);

}  // namespace plinthwick::agent
