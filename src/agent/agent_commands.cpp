/*
 * Connects the command table to the agent host. Each row of host_forwards() becomes a handler that
 * builds a JSON request from the call's arguments, sends it through PiState and turns the outcome
 * into a reply with answered. The row's road decides how: the request is made either from the
 * row's named keys or from the call's "input" object, and rows marked own_body are skipped. Two
 * commands with functions of their own are bound last.
 */
#include "agent/agent_commands.hpp"

#include <expected>
#include <string>

#include "agent/command_reply.hpp"
#include "agent/host_forwards.hpp"
#include "agent/session_commands.hpp"

namespace plinthwick::agent {

namespace {

// The argument reader has already checked the shape: an object with a
// string "branch", or an array of exactly [branch, headCommit].
Json dependency_source(const Json& source) {
    if (source.is_array()) return {{"branch", source.at(0)}, {"headCommit", source.at(1)}};
    auto head = source.find("headCommit");
    return {{"branch", source.at("branch")}, {"headCommit", head == source.end() ? Json(nullptr) : *head}};
}

Json filled(const HostKey& key, const Json* given) {
    // An explicit null counts the same as a missing argument.
    bool absent = given == nullptr || given->is_null();
    switch (key.fill) {
        case KeyFill::false_flag:
            return absent ? Json(false) : *given;
        case KeyFill::dependency_sources: {
            // A missing list becomes an empty array, not null, and each given source is brought to
            // the same object form with a branch and a headCommit.
            Json sources = Json::array();
            if (!absent) {
                for (const auto& source : *given) sources.push_back(dependency_source(source));
            }
            return sources;
        }
        case KeyFill::null:
            break;
    }
    return absent ? Json(nullptr) : *given;
}

// {"method": method} plus each of the entry's keys, filled when not given.
Json host_request(const HostForward& forward, const Json& args) {
    Json request{{"method", forward.method}};
    for (const auto& key : forward.keys) {
        auto found = args.find(key.name);
        // Every key of the row ends up in the request, and arguments the row does not name are
        // dropped.
        request[std::string(key.name)] = filled(key, found == args.end() ? nullptr : &*found);
    }
    return request;
}

// The call's "input" as the request itself, or the refusal naming the command.
std::expected<Json, std::string> input_request(const HostForward& forward, const Json& args) {
    auto found = args.find("input");
    Json input = found == args.end() || found->is_null() ? Json::object() : *found;
    if (!input.is_object())
        return std::unexpected("L\u2019input di " + std::string(forward.command) + " deve essere un oggetto.");
    // Set after the input is copied, so a "method" inside the caller's input cannot replace the
    // row's own.
    input["method"] = forward.method;
    return input;
}

HostKind road_kind(PiState& state, const HostForward& forward, const Json& request) {
    if (forward.road != HostRoad::session) return HostKind::local;
    // Reading a missing key from a const Json is undefined, so a row on the session road must list
    // sessionKey among its keys; host_request then puts it there, as null if not given.
    const Json& key = request["sessionKey"];
    return state.kind_for_session(key.is_string() ? key.get<std::string>() : std::string{});
}

}  // namespace

void bind_agent_commands(ipc::CommandTable& table, PiState& state) {
    for (const auto& forward : host_forwards()) {
        if (forward.road == HostRoad::own_body || forward.road == HostRoad::input_object) continue;
        // The handler keeps a reference to the row, so the table behind host_forwards() must live
        // as long as the bindings.
        table.bind(forward.command, [&state, &forward](const ipc::CommandCall& call) {
            Json request = host_request(forward, call.args);
            // Has to come before the send, which moves the request away.
            HostKind kind = road_kind(state, forward, request);
            return answered(state.rpc_async_to(std::move(request), kind));
        });
    }
    for (const auto& forward : host_forwards()) {
        if (forward.road != HostRoad::input_object) continue;
        table.bind(forward.command, [&state, &forward](const ipc::CommandCall& call) -> ipc::CommandResult {
            auto request = input_request(forward, call.args);
            if (!request) return std::unexpected(request.error());
            return answered(state.rpc_async_to(std::move(*request), HostKind::local));
        });
    }
    table.bind("pi_prompt", [&state](const ipc::CommandCall& call) { return pi_prompt(state, call.args); });
    table.bind("pi_login", [&state](const ipc::CommandCall& call) { return pi_login(state, call.args); });
}

}  // namespace plinthwick::agent
