#pragma once

#include "agent/pi_state.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::agent {

// Bodies of the agent catalogue, account and credential commands: plain
// forwards to the local host. Each takes the command's checked argument
// object, sends {"method", ...arguments} (an absent optional text as null,
// JSON values as they came) and resolves with the host's result unchanged.

ipc::CommandResult pi_catalog(PiState& state, const Json& args);
// {providerId?}
ipc::CommandResult pi_office_catalog(PiState& state, const Json& args);
ipc::CommandResult pi_list_global_skills(PiState& state, const Json& args);
// {providerId, modelId}
ipc::CommandResult pi_set_default_model(PiState& state, const Json& args);
// {providerId}
ipc::CommandResult pi_logout(PiState& state, const Json& args);
ipc::CommandResult pi_claude_remote_token_status(PiState& state, const Json& args);
// {token}
ipc::CommandResult pi_set_claude_remote_token(PiState& state, const Json& args);
ipc::CommandResult pi_remove_claude_remote_token(PiState& state, const Json& args);
// {token}
ipc::CommandResult pi_set_copilot_remote_token(PiState& state, const Json& args);
ipc::CommandResult pi_remove_copilot_remote_token(PiState& state, const Json& args);
ipc::CommandResult pi_remove_cursor_remote_login(PiState& state, const Json& args);
ipc::CommandResult pi_remote_credentials_status(PiState& state, const Json& args);
ipc::CommandResult pi_close_office_processes(PiState& state, const Json& args);
// {sample}: any JSON value
ipc::CommandResult pi_record_office_latency(PiState& state, const Json& args);
// {input}: any JSON value, sent nested under "input"
ipc::CommandResult pi_document_workspace(PiState& state, const Json& args);

}  // namespace plinthwick::agent
