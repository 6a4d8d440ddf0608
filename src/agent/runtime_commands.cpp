/*
 * Answers the commands that report, choose and install the Node.js runtime and related tools.
 * Status commands read the probe's current record; the two that change the runtime choice store
 * it, stop both agent hosts through PiState and answer from a fresh probe. No host is started
 * here: the next agent request does that.
 */
#include "agent/runtime_commands.hpp"

#include <functional>

#include "common/utf8_text.hpp"
#include "env/node_config.hpp"

namespace plinthwick::agent {

namespace fs = std::filesystem;

namespace {

// A value of another type counts as absent, so callers cannot tell a number from a missing key.
std::optional<std::string> optional_text(const Json& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Applies a settings change, then stops both hosts: the next request starts
// one that resolves its runtime anew, so the status always names the runtime
// the live host runs (also when the same path now holds another Node.js).
std::expected<void, std::string> change_runtime(PiState& state,
                                                const std::function<std::expected<void, std::string>()>& change) {
    auto changed = change();
    // A change that failed leaves the hosts and their running requests alone.
    if (!changed) return changed;
    state.stop_host();
    return {};
}

}  // namespace

ipc::CommandResult desktop_env_status(env::StatusProbe& probe, const Json&) {
    return ipc::CommandValue{probe.current()};
}

ipc::CommandResult desktop_env_choose_node(env::StatusProbe& probe, PiState& state, const Json& args) {
    const auto& places = probe.places();
    // A missing preference reaches choose_node as an empty string, a missing path as nullopt.
    std::string preference = optional_text(args, "preference").value_or("");
    auto path = optional_text(args, "path");
    auto chosen = change_runtime(state, [&] { return env::choose_node(places, preference, path); });
    if (!chosen) return std::unexpected(chosen.error());
    // Probed after the change, so the answer reflects the choice just stored.
    return ipc::CommandValue{probe.fresh()};
}

ipc::CommandResult pi_node_status(env::StatusProbe& probe, const Json&) {
    return ipc::CommandValue{env::node_runtime_record(probe.current(), probe.places())};
}

ipc::CommandResult pi_set_node_path(env::StatusProbe& probe, PiState& state, const Json& args) {
    const auto& places = probe.places();
    std::string text = unicode::trim_ascii_space(optional_text(args, "path").value_or(""));
    // Blank input, such as two spaces, trims to nothing: this stays nullopt and no file check is
    // made.
    std::optional<std::string> stored;
    if (!text.empty()) {
        fs::path normalized = env::normalize_node_path(places, text);
        std::error_code error;
        // Checked before anything is written, so a wrong path changes no setting and stops no
        // host. A folder is refused too.
        if (!fs::is_regular_file(normalized, error)) {
            // A path may hold arbitrary bytes, while the message has to be valid UTF-8.
            return std::unexpected("File non trovato: " + unicode::replace_invalid_utf8(normalized.string()));
        }
        stored = normalized.string();
    }
    // The lambda runs before change_runtime returns, so it can capture these locals by reference.
    auto written = change_runtime(state, [&] { return env::write_custom_node_path(places, stored); });
    if (!written) return std::unexpected(written.error());
    return ipc::CommandValue{env::node_runtime_record(probe.fresh(), places)};
}

ipc::CommandResult desktop_env_install(env::ToolInstaller& installer, PiState& state, const Json& args) {
    std::string tool = optional_text(args, "tool").value_or("");
    auto result = installer.install(tool);
    // Only a refusal to install ends here; a step that failed is reported inside the record, under
    // "error".
    if (!result) return std::unexpected(result.error());
    // A Node.js step that succeeded chose a runtime: the hosts restart under it.
    if (tool.starts_with("node-") && result->at("error").is_null()) state.stop_host();
    return ipc::CommandValue{std::move(*result)};
}

ipc::CommandResult desktop_cpu_arch(const Json&) {
    return ipc::CommandValue{Json(env::build_cpu_arch())};
}

void bind_runtime_commands(ipc::CommandTable& table, env::StatusProbe& probe, env::ToolInstaller& installer,
                           PiState& state) {
    using ipc::CommandCall;
    table.bind("desktop_env_status", [&probe](const CommandCall& c) { return desktop_env_status(probe, c.args); });
    table.bind("pi_node_status", [&probe](const CommandCall& c) { return pi_node_status(probe, c.args); });
    table.bind("desktop_env_choose_node",
               [&probe, &state](const CommandCall& c) { return desktop_env_choose_node(probe, state, c.args); });
    table.bind("pi_set_node_path",
               [&probe, &state](const CommandCall& c) { return pi_set_node_path(probe, state, c.args); });
    table.bind("desktop_env_install",
               [&installer, &state](const CommandCall& c) { return desktop_env_install(installer, state, c.args); });
    table.bind("desktop_cpu_arch", [](const CommandCall& c) { return desktop_cpu_arch(c.args); });
}

}  // namespace plinthwick::agent
