#pragma once

#include "agent/pi_state.hpp"
#include "env/env_status.hpp"
#include "env/tool_install.hpp"
#include "ipc/command_table.hpp"

namespace plinthwick::agent {

// Bodies of the environment and Node.js runtime commands. They run on the
// blocking pool: the probes start short programs and wait for them.

// No arguments; the environment status record. Never rejects.
ipc::CommandResult desktop_env_status(env::StatusProbe& probe, const Json& args);
// {preference, path?}: stores the choice and answers a fresh status. The
// agent hosts are restarted only when the runtime they would use changed,
// so re-confirming the same choice does not kill running prompts.
ipc::CommandResult desktop_env_choose_node(env::StatusProbe& probe, PiState& state, const Json& args);
// No arguments; the runtime record of the settings page.
ipc::CommandResult pi_node_status(env::StatusProbe& probe, const Json& args);
// {path?}: blank goes back to the application's own runtime; otherwise the
// normalised path must be an existing file ("File non trovato: <path>").
ipc::CommandResult pi_set_node_path(env::StatusProbe& probe, PiState& state, const Json& args);
// {tool}: installs or starts one tool, streaming "desktop-env-log" events;
// answers {status, pending, error}, rejecting only while another install runs.
ipc::CommandResult desktop_env_install(env::ToolInstaller& installer, PiState& state, const Json& args);
// No arguments (synchronous); the architecture this build runs on.
ipc::CommandResult desktop_cpu_arch(const Json& args);

// Binds the commands above; `probe`, `installer` and `state` must outlive the
// table's use.
void bind_runtime_commands(ipc::CommandTable& table, env::StatusProbe& probe, env::ToolInstaller& installer,
                           PiState& state);

}  // namespace plinthwick::agent
