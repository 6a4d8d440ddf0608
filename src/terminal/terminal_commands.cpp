/*
 * Turns JSON command calls into calls on a TerminalState, and builds the options from which that
 * state starts shells. A handler reads its arguments, calls the state and answers with the new id,
 * null or the state's error. The options carry functions rather than values, so the PATH and the
 * shell are looked up again each time a terminal opens.
 */
#include "terminal/terminal_commands.hpp"

#include <cstdlib>

#include "env/node_config.hpp"
#include "env/search_path.hpp"

namespace plinthwick::terminal {

namespace {

TerminalSize size_of(const Json& args) {
    // The numbers pass through as given; TerminalState clamps them before they reach the terminal.
    return {args.at("cols").get<std::uint16_t>(), args.at("rows").get<std::uint16_t>()};
}

ipc::CommandResult null_or_error(const std::expected<void, ipc::CommandError>& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    return Json(nullptr);
}

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing stays an empty string, distinct from one that is not set.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

TerminalOptions login_shell_options(const env::Places& places) {
    return {.home = places.home,
            .base_path =
                [places] {
                    // The lambda holds its own copy of places, since it runs long after the
                    // caller's reference may have gone.
                    if (auto node = env::resolve_node_binary(places)) {
                        return env::enrich_path(node->path, env::search_path_inputs(places.home));
                    }
                    return environment_variable("PATH").value_or("");
                },
            .shell = [] { return shell_command(environment_variable("SHELL"), account_login_shell()); }};
}

void bind_terminal_commands(ipc::CommandTable& table, TerminalState& state) {
    using ipc::CommandCall;
    table.bind("terminal_open", [&state](const CommandCall& call) -> ipc::CommandResult {
        auto id = state.open(size_of(call.args));
        if (!id) return std::unexpected(id.error());
        return Json(*id);
    });
    table.bind("terminal_write", [&state](const CommandCall& call) {
        return null_or_error(
            state.write(call.args.at("id").get<std::string>(), call.args.at("data").get<std::string>()));
    });
    table.bind("terminal_resize", [&state](const CommandCall& call) {
        return null_or_error(state.resize(call.args.at("id").get<std::string>(), size_of(call.args)));
    });
    table.bind("terminal_ack", [&state](const CommandCall& call) -> ipc::CommandResult {
        state.acknowledge(call.args.at("id").get<std::string>(), call.args.at("bytes").get<std::uint64_t>());
        return Json(nullptr);
    });
    table.bind("terminal_close", [&state](const CommandCall& call) -> ipc::CommandResult {
        // Closing an id that has already gone is no error, as when the shell ended just before.
        state.close(call.args.at("id").get<std::string>());
        return Json(nullptr);
    });
}

}  // namespace plinthwick::terminal
