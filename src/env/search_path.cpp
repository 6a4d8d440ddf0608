/*
 * Builds the PATH string for child processes. Candidate folders are gathered in order of priority,
 * with the chosen Node.js first, then common tool folders and finally the inherited entries;
 * duplicates are dropped in favour of the earliest, and the rest are joined with colons.
 */
#include "env/search_path.hpp"

#include <cstdlib>
#include <vector>

namespace plinthwick::env {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string{value};
}

std::vector<std::string> split_path(const std::string& value) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (true) {
        auto colon = value.find(':', start);
        // Without a further colon, npos - start still exceeds what is left and substr stops at the
        // end. Empty entries are kept: "a::b" gives "a", "" and "b".
        entries.push_back(value.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return entries;
}

// "/usr/bin" and "/usr/bin/" name the same folder.
std::string comparable(const std::filesystem::path& entry) {
    std::filesystem::path joined;
    // A trailing slash shows up as an empty last part, which is skipped. Links and ".." are not
    // resolved.
    for (const auto& part : entry) {
        if (!part.empty()) joined /= part;
    }
    return joined.string();
}

}  // namespace

SearchPathInputs search_path_inputs(const std::filesystem::path& home) {
    return SearchPathInputs{home, variable("CARGO_HOME"), variable("PATH")};
}

std::string enrich_path(const std::filesystem::path& node_binary, const SearchPathInputs& inputs) {
    std::vector<std::filesystem::path> entries;
    if (node_binary.has_parent_path()) entries.push_back(node_binary.parent_path());
    entries.emplace_back("/opt/homebrew/bin");
    entries.emplace_back("/home/linuxbrew/.linuxbrew/bin");
    entries.emplace_back("/usr/local/bin");
    entries.push_back(inputs.home / ".local/bin");
    if (inputs.cargo_home) entries.push_back(std::filesystem::path{*inputs.cargo_home} / "bin");
    entries.push_back(inputs.home / ".cargo/bin");
    entries.push_back(inputs.home / "go/bin");
    entries.push_back(inputs.home / ".volta/bin");
    entries.push_back(inputs.home / ".asdf/shims");
    if (inputs.inherited_path) {
        for (auto& entry : split_path(*inputs.inherited_path)) entries.emplace_back(entry);
    }

    std::vector<std::string> seen;
    std::string joined;
    for (const auto& entry : entries) {
        std::string key = comparable(entry);
        bool repeated = false;
        for (const auto& earlier : seen) repeated = repeated || earlier == key;
        if (repeated) continue;
        seen.push_back(key);
        std::string text = entry.string();
        // PATH has no way to escape a colon, so such a folder would be read as two. The enrichment
        // is given up and the inherited value returned as it was.
        if (text.find(':') != std::string::npos) return inputs.inherited_path.value_or("");
        // Counts entries rather than testing the text, because an entry may itself be empty.
        if (seen.size() > 1) joined += ':';
        joined += text;
    }
    return joined;
}

}  // namespace plinthwick::env
