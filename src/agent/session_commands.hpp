#pragma once

#include "agent/pi_state.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::agent {

// Bodies of the agent session commands. Each takes the command's argument
// object (already type-checked by the dispatcher), blocks until the host has
// answered and resolves with its result unchanged.

// {input}: the run input, sent as a prompt on the remote kind when
// input.remote is the boolean true.
ipc::CommandResult pi_prompt(PiState& state, const Json& args);
// {sessionKey}, routed to the kind of the session's latest prompt.
ipc::CommandResult pi_abort(PiState& state, const Json& args);
ipc::CommandResult pi_wait_prompt(PiState& state, const Json& args);
// {sessionKey, requestId, answer}
ipc::CommandResult pi_respond_request(PiState& state, const Json& args);
// {providerId, remote?}: always the local kind, "remote" always sent.
ipc::CommandResult pi_login(PiState& state, const Json& args);
// {value}
ipc::CommandResult pi_login_input(PiState& state, const Json& args);
ipc::CommandResult pi_cancel_login(PiState& state, const Json& args);

}  // namespace plinthwick::agent
