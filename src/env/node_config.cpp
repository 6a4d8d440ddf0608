/*
 * Stores the user's Node.js choice as JSON and works out which node binary to use.
 * write_custom_node_path and choose_node read the stored config, change it and pass it to
 * write_node_config, which replaces the file in one step. resolve_node_binary reads the same file,
 * gathers a custom, an own and a detected candidate, and leaves the decision to
 * resolve_node_choice, which touches no files. Nothing is cached between calls.
 */
#include "env/node_config.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/json.hpp"
#include "common/utf8_text.hpp"
#include "env/child_process.hpp"
#include "env/node_discovery.hpp"

namespace plinthwick::env {

namespace fs = std::filesystem;

namespace {

// The error_code form makes a missing or unreachable path answer false instead of throwing.
bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// A value that is missing, blank or not a string reads as absent, as does any key when the
// document is valid JSON but not an object.
std::optional<std::string> trimmed_member(const Json& document, const char* key) {
    if (!document.is_object()) return std::nullopt;
    auto member = document.find(key);
    if (member == document.end() || !member->is_string()) return std::nullopt;
    std::string text = unicode::trim_ascii_space(member->get<std::string>());
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

NodeConfig read_node_config(const Places& places) {
    std::ifstream stream(places.node_settings_file(), std::ios::binary);
    if (!stream) return {};
    std::stringstream content;
    content << stream.rdbuf();
    Json document = Json::parse(content.str(), nullptr, false);
    if (document.is_discarded()) return {};
    return NodeConfig{trimmed_member(document, "path"), trimmed_member(document, "preference")};
}

std::expected<void, std::string> write_node_config(const Places& places, const NodeConfig& config) {
    fs::path file = places.node_settings_file();
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return std::unexpected(error.message());
    // A missing file reads back as the same empty config, so there is nothing to store.
    if (!config.path && !config.preference) {
        fs::remove(file, error);
        return {};
    }
    Json document = Json::object();
    if (config.path) document["path"] = *config.path;
    if (config.preference) document["preference"] = *config.preference;
    std::string text = document.dump(2);

    // The temporary file sits in the same folder so that the rename stays on one file system and
    // replaces the old file atomically. The process id keeps two processes from writing to the
    // same temporary file.
    fs::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << text;
        // Flushed and checked before the rename, so that a write error such as a full disk shows
        // while the old file is still intact. The enclosing block closes the stream first.
        stream.flush();
        if (!stream) {
            // Copied before the removal, which may change errno.
            std::string reason = std::strerror(errno);
            fs::remove(temporary, error);
            return std::unexpected(reason);
        }
    }
    fs::rename(temporary, file, error);
    if (error) {
        // Copied first because the removal below reuses the same error object.
        std::string reason = error.message();
        fs::remove(temporary, error);
        return std::unexpected(reason);
    }
    return {};
}

std::expected<void, std::string> write_custom_node_path(const Places& places, const std::optional<std::string>& path) {
    NodeConfig config = read_node_config(places);
    std::string trimmed = path ? unicode::trim_ascii_space(*path) : std::string{};
    if (!trimmed.empty()) {
        config.path = trimmed;
        config.preference = "system";
    } else {
        config.path.reset();
        config.preference = "bundled";
    }
    return write_node_config(places, config);
}

std::expected<void, std::string> choose_node(const Places& places, std::string_view preference,
                                             const std::optional<std::string>& path) {
    // Checked before anything is read or written, so a refused choice leaves the file as it was.
    if (preference != "system" && preference != "bundled") {
        return std::unexpected(std::string{"Scelta Node non valida."});
    }
    NodeConfig config = read_node_config(places);
    config.preference = std::string{preference};
    std::string trimmed = path ? unicode::trim_ascii_space(*path) : std::string{};
    if (preference == "bundled") {
        config.path.reset();
    } else if (!trimmed.empty()) {
        config.path = trimmed;
    }
    return write_node_config(places, config);
}

// Blank text gives an empty path, and a form such as "~name" is taken literally. A folder /opt/n
// holding bin/node becomes /opt/n/bin/node; a folder with no node in either place is returned
// unchanged, and resolve_node_binary then rejects it because it is not a file.
fs::path normalize_node_path(const Places& places, std::string_view text) {
    std::string trimmed = unicode::trim_ascii_space(text);
    fs::path path;
    if (trimmed.empty()) return path;
    if (trimmed == "~") {
        path = places.home;
    } else if (trimmed.starts_with("~/")) {
        // Drops the slash along with the tilde, since joining an absolute path would replace home
        // altogether.
        path = places.home / trimmed.substr(2);
    } else {
        path = trimmed;
    }
    std::error_code error;
    if (!fs::is_directory(path, error)) return path;
    if (is_file(path / "bin" / "node")) return path / "bin" / "node";
    if (is_file(path / "node")) return path / "node";
    return path;
}

// The first existing file wins, so a runtime in the resources hides the private one. Without a
// resource folder just the two private places are tried.
std::optional<fs::path> find_plinthwick_node(const Places& places) {
    std::vector<fs::path> candidates;
    if (places.resource_dir) {
        candidates.push_back(*places.resource_dir / "runtime/node/bin/node");
        candidates.push_back(*places.resource_dir / "_up_/runtime/node/bin/node");
    }
    candidates.push_back(places.private_runtime_dir() / "bin" / "node");
    candidates.push_back(places.private_runtime_dir() / "node");
    for (const auto& candidate : candidates) {
        if (is_file(candidate)) return candidate;
    }
    return std::nullopt;
}

// An explicit preference does not cross over: "system" fails rather than use the own runtime, and
// "bundled" ignores a custom path. Any other value, or none, takes custom, then own, then
// detected; with own and detected both present the result is own, marked "bundled".
std::expected<NodeChoice, std::string> resolve_node_choice(const std::optional<std::string>& preference,
                                                           const std::optional<fs::path>& custom,
                                                           const std::optional<fs::path>& own,
                                                           const std::optional<fs::path>& detected) {
    std::string chosen = preference.value_or("");
    if (chosen == "system") {
        if (custom) return NodeChoice{*custom, "custom"};
        if (detected) return NodeChoice{*detected, "detected"};
        return std::unexpected(
            std::string{"Node.js non trovato sul computer. Installalo oppure scegli Node di Plinthwick."});
    }
    if (chosen == "bundled") {
        if (own) return NodeChoice{*own, "bundled"};
        return std::unexpected(std::string{"Node di Plinthwick non trovato. Installalo da questa schermata."});
    }
    if (custom) return NodeChoice{*custom, "custom"};
    if (own) return NodeChoice{*own, "bundled"};
    if (detected) return NodeChoice{*detected, "detected"};
    return std::unexpected(
        std::string{"Ambiente locale non trovato. Impostalo in Plinthwick Office oppure reinstalla "
                    "l\u2019app."});
}

std::expected<NodeChoice, std::string> resolve_node_binary(const Places& places) {
    NodeConfig config = read_node_config(places);
    std::optional<fs::path> custom;
    if (config.path) {
        fs::path normalized = normalize_node_path(places, *config.path);
        // A stored path that no longer leads to a file counts as no custom path, so "system" falls
        // back to the detected node.
        if (is_file(normalized)) custom = normalized;
    }
    auto own = find_plinthwick_node(places);
    auto detected = find_detected_node(detection_inputs(places.home, places.private_runtime_dir()));
    return resolve_node_choice(config.preference, custom, own, detected);
}

}  // namespace plinthwick::env
