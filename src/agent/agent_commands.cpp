#include "agent/agent_commands.hpp"

#include "agent/command_reply.hpp"
#include "agent/host_forwards.hpp"
#include "agent/session_commands.hpp"

namespace plinthwick::agent {

namespace {

// {"method": method} plus each of the entry's keys, null when not given.
Json host_request(const HostForward& forward, const Json& args) {
    Json request{{"method", forward.method}};
    for (auto key : forward.keys) {
        auto found = args.find(key);
        request[std::string(key)] = found == args.end() ? Json(nullptr) : *found;
    }
    return request;
}

HostKind road_kind(PiState& state, const HostForward& forward, const Json& request) {
    if (forward.road != HostRoad::session) return HostKind::local;
    const Json& key = request["sessionKey"];
    return state.kind_for_session(key.is_string() ? key.get<std::string>() : std::string{});
}

}  // namespace

void bind_agent_commands(ipc::CommandTable& table, PiState& state) {
    for (const auto& forward : host_forwards()) {
        if (forward.road != HostRoad::local && forward.road != HostRoad::session) continue;
        table.bind(forward.command, [&state, &forward](const ipc::CommandCall& call) {
            Json request = host_request(forward, call.args);
            HostKind kind = road_kind(state, forward, request);
            return answered(state.rpc_async_to(std::move(request), kind));
        });
    }
    table.bind("pi_prompt", [&state](const ipc::CommandCall& call) { return pi_prompt(state, call.args); });
    table.bind("pi_login", [&state](const ipc::CommandCall& call) { return pi_login(state, call.args); });
}

}  // namespace plinthwick::agent
