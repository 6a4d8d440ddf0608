/*
 * Looks for a Node.js of version 20.19 or later already on the computer. find_detected_node walks
 * an ordered list built from nvm's folders, the usual places of other version managers and PATH,
 * and returns the first candidate that passes its filters and the version floor. A version is read
 * from the folder name where the path has nvm's layout; otherwise the binary is run with -v. The
 * environment is read once, in detection_inputs, and the search works from that struct.
 */
#include "env/node_discovery.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "common/utf8_text.hpp"
#include "env/child_process.hpp"

namespace plinthwick::env {

namespace fs = std::filesystem;

namespace {

// Strict: a piece that is empty, has other characters or overflows 32 bits counts as 0, so "19"
// gives 19 but "19-rc" gives 0. The plus sign is removed by hand because from_chars does not
// accept one.
std::uint32_t parse_piece(std::string_view piece) {
    if (piece.starts_with('+')) piece.remove_prefix(1);
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || error != std::errc{} || end != piece.data() + piece.size()) return 0;
    return value;
}

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::optional<std::string> read_trimmed(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::stringstream content;
    content << stream.rdbuf();
    if (stream.bad()) return std::nullopt;
    return unicode::trim_ascii_space(content.str());
}

// Two folders above the binary: .../v20.19.0/bin/node gives 20.19.0.
Version version_of_install(const fs::path& binary) {
    return parse_semver(binary.parent_path().parent_path().filename().string());
}

// versions/node/vX.Y.Z/bin/node: judged by its folder name, without running it.
std::optional<Version> nvm_shaped_version(const fs::path& path) {
    std::vector<std::string> parts;
    for (const auto& part : path) parts.push_back(part.string());
    // Guards the indexes counted from the end below.
    if (parts.size() < 4) return std::nullopt;
    const auto& folder = parts[parts.size() - 3];
    bool shaped = parts[parts.size() - 4] == "node" && parts[parts.size() - 2] == "bin" && parts.back() == "node" &&
                  folder.size() >= 2 && folder[0] == 'v' && folder[1] >= '0' && folder[1] <= '9';
    if (!shaped) return std::nullopt;
    return parse_semver(folder);
}

}  // namespace

// Does not fail: missing or unreadable pieces are 0, so "v20.19.0" gives 20, 19, 0, "20" gives 20,
// 0, 0, and a word such as "stable" gives 0, 0, 0, which is below the floor.
Version parse_semver(std::string_view text) {
    std::string trimmed = unicode::trim_ascii_space(text);
    std::string_view rest = trimmed;
    while (rest.starts_with('v')) rest.remove_prefix(1);
    std::uint32_t pieces[3] = {0, 0, 0};
    for (int index = 0; index < 3; ++index) {
        auto dot = rest.find('.');
        pieces[index] = parse_piece(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return Version{pieces[0], pieces[1], pieces[2]};
}

// 20.18.3 fails, while 20.19.0 and 21.0.0 pass.
bool meets_version_floor(const Version& version) {
    return version.major > 20 || (version.major == 20 && version.minor >= 19);
}

// Judges the text of the path alone, without touching the file system, so a network mount that
// hangs cannot block it.
bool path_looks_remote(const fs::path& path) {
    std::string text = unicode::replace_invalid_utf8(path.string());
    for (std::string_view prefix : {"/Volumes/", "/net/", "/Network/", "/media/", "/run/media/", "/mnt/"}) {
        if (text.starts_with(prefix)) return true;
    }
    return text.find("/CloudStorage/") != std::string::npos || text.find("/gvfs/") != std::string::npos;
}

std::optional<std::string> read_node_version_string(const fs::path& binary) {
    auto output = command_output_timeout(binary.string(), {"-v"});
    if (!output || output->status != 0) return std::nullopt;
    std::string text = unicode::trim_ascii_space(unicode::replace_invalid_utf8(output->out));
    if (text.empty()) return std::nullopt;
    return text;
}

// The default alias may name another alias, so "default" can lead through "lts/iron" to a version.
// The final name is matched to a folder exactly, then as a partial version.
std::optional<fs::path> nvm_default_node(const fs::path& nvm_dir) {
    auto name = read_trimmed(nvm_dir / "alias" / "default");
    if (!name) return std::nullopt;
    // Stops at the first name that is not itself an alias; the hop limit ends a chain that loops.
    for (int hop = 0; hop < 6; ++hop) {
        auto next = read_trimmed(nvm_dir / "alias" / *name);
        if (!next) break;
        name = next;
    }
    fs::path versions = nvm_dir / "versions" / "node";
    for (const auto& folder : {*name, "v" + *name}) {
        fs::path binary = versions / folder / "bin" / "node";
        if (is_file(binary)) return binary;
    }
    // A partial version such as "20" becomes "v20" and picks the highest match. The dot in the
    // comparison keeps "v2" from matching "v20.19.0".
    std::string prefix = name->starts_with('v') ? *name : "v" + *name;
    std::optional<fs::path> best;
    std::error_code error;
    // A missing versions folder sets error and ends the loop at once, leaving no result.
    for (fs::directory_iterator it(versions, error), end; !error && it != end; it.increment(error)) {
        std::string folder = it->path().filename().string();
        if (folder != prefix && !folder.starts_with(prefix + ".")) continue;
        fs::path binary = it->path() / "bin" / "node";
        if (!is_file(binary)) continue;
        if (!best || version_of_install(binary) > version_of_install(*best)) best = binary;
    }
    return best;
}

std::vector<fs::path> nvm_nodes(const fs::path& nvm_dir) {
    std::vector<fs::path> binaries;
    std::error_code error;
    for (fs::directory_iterator it(nvm_dir / "versions" / "node", error), end; !error && it != end;
         it.increment(error)) {
        fs::path binary = it->path() / "bin" / "node";
        if (is_file(binary)) binaries.push_back(binary);
    }
    // Directory order is unspecified, so sort newest first; the numeric comparison puts 20.19.0
    // ahead of 20.9.0.
    std::stable_sort(binaries.begin(), binaries.end(), [](const fs::path& a, const fs::path& b) {
        return version_of_install(a) > version_of_install(b);
    });
    if (auto preferred = nvm_default_node(nvm_dir)) {
        // Moves the default to the front even when newer versions exist, removing its sorted entry
        // so that it is not listed twice.
        std::erase(binaries, *preferred);
        binaries.insert(binaries.begin(), *preferred);
    }
    return binaries;
}

DetectionInputs detection_inputs(const fs::path& home, const fs::path& private_runtime_dir) {
    DetectionInputs inputs;
    inputs.home = home;
    const char* nvm = std::getenv("NVM_DIR");
    inputs.nvm_dir = nvm != nullptr ? fs::path{nvm} : home / ".nvm";
    if (const char* path = std::getenv("PATH")) inputs.inherited_path = path;
    inputs.private_runtime_dir = private_runtime_dir;
    return inputs;
}

namespace {

// The order of the list is the order of preference. Nothing is checked here: missing files and
// duplicates are dropped by find_detected_node.
std::vector<fs::path> detection_candidates(const DetectionInputs& inputs) {
    std::vector<fs::path> candidates = nvm_nodes(inputs.nvm_dir);
    candidates.push_back(inputs.home / ".volta/bin/node");
    candidates.push_back(inputs.home / ".local/share/fnm/aliases/default/bin/node");
    candidates.push_back(inputs.home / ".fnm/aliases/default/bin/node");
    candidates.push_back(inputs.home / ".asdf/shims/node");
    candidates.emplace_back("/opt/homebrew/bin/node");
    candidates.emplace_back("/usr/local/bin/node");
    if (inputs.inherited_path) {
        std::string_view rest = *inputs.inherited_path;
        while (true) {
            auto colon = rest.find(':');
            // With no colon left, substr takes the whole rest, so the last PATH entry is added
            // before the loop ends.
            candidates.push_back(fs::path{std::string{rest.substr(0, colon)}} / "node");
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return candidates;
}

// Keeps the application's own runtime from being reported as one found on the computer;
// resolve_node_binary looks for that one separately.
bool is_private_runtime(const fs::path& candidate, const DetectionInputs& inputs) {
    std::string text = candidate.string();
    // Joining an empty name adds a trailing slash, so a sibling folder that merely begins with the
    // same name does not match.
    std::string own = (inputs.private_runtime_dir / "").string();
    return text.find("/.plinthwick/runtime/node/") != std::string::npos ||
           (!inputs.private_runtime_dir.empty() && text.starts_with(own));
}

}  // namespace

std::optional<fs::path> find_detected_node(const DetectionInputs& inputs) {
    std::set<fs::path> seen;
    int probes = 0;
    for (const auto& candidate : detection_candidates(inputs)) {
        // The remote test comes first so that is_file is not asked about a path on such a mount.
        if (path_looks_remote(candidate) || !is_file(candidate)) continue;
        // Compares paths as written, without resolving links, so two links to one binary count as
        // two candidates.
        if (!seen.insert(candidate).second) continue;
        if (is_private_runtime(candidate, inputs)) continue;
        // Judged by name without starting a program, so these candidates do not use up the probe
        // count; one that is too old is skipped.
        if (auto version = nvm_shaped_version(candidate)) {
            if (meets_version_floor(*version)) return candidate;
            continue;
        }
        // Starting a program is the slow step, so at most six are run. The next candidate that
        // would need one ends the search, even if more follow.
        if (probes >= 6) return std::nullopt;
        auto text = read_node_version_string(candidate);
        if (text && meets_version_floor(parse_semver(*text))) return candidate;
        ++probes;
    }
    return std::nullopt;
}

}  // namespace plinthwick::env
