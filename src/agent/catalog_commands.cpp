/*
 * Holds the handlers for catalog, sign-out, remote credential and office commands, each reduced to
 * a host method name and the arguments it needs. They all go through forward, which builds the
 * request, sends it with rpc_async and turns the outcome into a command result. Arguments that a
 * handler does not name never reach the host.
 */
#include "agent/catalog_commands.hpp"

#include <initializer_list>

#include "agent/command_reply.hpp"

namespace plinthwick::agent {

namespace {

// {"method": method} plus each named argument, null when it was not given.
ipc::CommandResult forward(PiState& state, const char* method, const Json& args,
                           std::initializer_list<const char*> keys = {}) {
    Json request{{"method", method}};
    for (const char* key : keys) {
        auto found = args.find(key);
        // Values are copied as they are, with no check of their type.
        request[key] = found == args.end() ? Json(nullptr) : *found;
    }
    return answered(state.rpc_async(std::move(request)));
}

}  // namespace

// No keys are named, so the request is just the method and whatever the caller put in args is
// ignored.
ipc::CommandResult pi_catalog(PiState& state, const Json& args) {
    return forward(state, "catalog", args);
}

ipc::CommandResult pi_office_catalog(PiState& state, const Json& args) {
    return forward(state, "officeCatalog", args, {"providerId"});
}

ipc::CommandResult pi_list_global_skills(PiState& state, const Json& args) {
    return forward(state, "listGlobalSkills", args);
}

// With only a providerId of "p", the host receives providerId "p" and modelId null, so it can tell
// that the model was left out.
ipc::CommandResult pi_set_default_model(PiState& state, const Json& args) {
    return forward(state, "setDefaultModel", args, {"providerId", "modelId"});
}

ipc::CommandResult pi_logout(PiState& state, const Json& args) {
    return forward(state, "logout", args, {"providerId"});
}

ipc::CommandResult pi_claude_remote_token_status(PiState& state, const Json& args) {
    return forward(state, "claudeCodeRemoteTokenStatus", args);
}

// The token goes to the host as given, null included; clearing it is a separate command.
ipc::CommandResult pi_set_claude_remote_token(PiState& state, const Json& args) {
    return forward(state, "setClaudeCodeRemoteToken", args, {"token"});
}

ipc::CommandResult pi_remove_claude_remote_token(PiState& state, const Json& args) {
    return forward(state, "removeClaudeCodeRemoteToken", args);
}

ipc::CommandResult pi_set_copilot_remote_token(PiState& state, const Json& args) {
    return forward(state, "setCopilotRemoteToken", args, {"token"});
}

ipc::CommandResult pi_remove_copilot_remote_token(PiState& state, const Json& args) {
    return forward(state, "removeCopilotRemoteToken", args);
}

ipc::CommandResult pi_remove_cursor_remote_login(PiState& state, const Json& args) {
    return forward(state, "removeCursorRemoteLogin", args);
}

ipc::CommandResult pi_remote_credentials_status(PiState& state, const Json& args) {
    return forward(state, "remoteCredentialsStatus", args);
}

ipc::CommandResult pi_close_office_processes(PiState& state, const Json& args) {
    return forward(state, "closeOfficeProcesses", args);
}

ipc::CommandResult pi_record_office_latency(PiState& state, const Json& args) {
    return forward(state, "recordOfficeLatency", args, {"sample"});
}

// The input travels nested under its own key, unlike the input_object rows in agent_commands.cpp,
// where it becomes the request itself.
ipc::CommandResult pi_document_workspace(PiState& state, const Json& args) {
    return forward(state, "documentWorkspace", args, {"input"});
}

}  // namespace plinthwick::agent
