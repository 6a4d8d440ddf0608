/*
 * Builds the prompt and login requests from loosely typed arguments, sends them to an agent host
 * and blocks until it answers. A prompt also records which host kind its session uses.
 */
#include "agent/session_commands.hpp"

#include "agent/command_reply.hpp"
#include "agent/host_forwards.hpp"

namespace plinthwick::agent {

namespace {

// A missing key and an explicit null look the same to callers; the static null keeps the returned
// reference valid.
const Json& member(const Json& args, const char* key) {
    static const Json absent = nullptr;
    auto found = args.find(key);
    return found == args.end() ? absent : *found;
}

std::string text_member(const Json& args, const char* key) {
    const Json& value = member(args, key);
    return value.is_string() ? value.get<std::string>() : std::string{};
}

}  // namespace

ipc::CommandResult pi_prompt(PiState& state, const Json& args) {
    Json input = member(args, "input");
    if (input.is_null()) input = Json::object();
    if (!input.is_object()) return std::unexpected(std::string{"L\u2019input del prompt deve essere un oggetto."});
    // Overwrites a method the input may already carry.
    input["method"] = host_forward("pi_prompt").method;
    const Json& remote_flag = member(input, "remote");
    // Copied out as a bool because the input is moved away below. The string "true" counts as
    // local.
    bool remote = remote_flag.is_boolean() && remote_flag.get<bool>();
    // Recorded before sending, since the call below blocks until the reply.
    if (const Json& key = member(input, "sessionKey"); key.is_string()) {
        state.track_session(key.get<std::string>(), remote);
    }
    return answered(state.rpc_async_to(std::move(input), remote ? HostKind::remote : HostKind::local));
}

ipc::CommandResult pi_login(PiState& state, const Json& args) {
    const Json& remote = member(args, "remote");
    Json request{{"method", host_forward("pi_login").method},
                 {"providerId", text_member(args, "providerId")},
                 {"remote", remote.is_boolean() && remote.get<bool>()}};
    return answered(state.rpc_async(std::move(request)));
}

}  // namespace plinthwick::agent
