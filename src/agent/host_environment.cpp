/*
 * Builds the "NAME=value" lists that agent hosts are started with. current_environment copies the
 * process's own entries, and the local or remote builder filters that copy and appends a PATH of
 * its own. The remote builder puts names through remote_may_keep, which decides by prefix and a
 * fixed list.
 */
#include "agent/host_environment.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/utf8_text.hpp"
#include "env/child_process.hpp"
#include "env/search_path.hpp"

extern char** environ;

namespace plinthwick::agent {

namespace {

constexpr std::array<std::string_view, 29> remote_names = {
    "HOME",     "USER",        "LOGNAME",     "LANG",           "LANGUAGE",      "TMPDIR",
    "TEMP",     "TMP",         "TERM",        "SHELL",          "HTTP_PROXY",    "HTTPS_PROXY",
    "NO_PROXY", "http_proxy",  "https_proxy", "no_proxy",       "SYSTEMROOT",    "SYSTEMDRIVE",
    "WINDIR",   "USERPROFILE", "APPDATA",     "LOCALAPPDATA",   "PROGRAMDATA",   "PROGRAMFILES",
    "PATHEXT",  "COMSPEC",     "DOCKER_HOST", "DOCKER_CONTEXT", "DOCKER_CONFIG",
};

// An entry without "=" counts as all name, because find gives npos and substr then keeps the whole
// text.
std::string_view name_of(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

bool remote_may_keep(std::string_view name) {
    // Repairing alters a name that holds broken UTF-8, so inequality reveals one; the prefixes
    // below would otherwise let such a tail through.
    if (unicode::replace_invalid_utf8(name) != name) return false;
    // Must come before the prefix test, since FENNICK_REMOTE_RUN itself begins with FENNICK_; the
    // builder appends its own entry for both names.
    if (name == "PATH" || name == "FENNICK_REMOTE_RUN") return false;
    if (name.starts_with("LC_") || name.starts_with("FENNICK_")) return true;
    return std::find(remote_names.begin(), remote_names.end(), name) != remote_names.end();
}

}  // namespace

std::vector<std::string> current_environment() {
    std::vector<std::string> entries;
    for (char** item = environ; *item != nullptr; ++item) entries.emplace_back(*item);
    return entries;
}

std::vector<std::string> local_host_environment(const std::vector<std::string>& inherited,
                                                const std::filesystem::path& node_binary, const env::Places& places) {
    std::vector<std::string> entries;
    for (const auto& entry : inherited) {
        if (name_of(entry) != "PATH") entries.push_back(entry);
    }
    entries.push_back("PATH=" + env::enrich_path(node_binary, env::search_path_inputs(places.home)));
    return entries;
}

std::vector<std::string> remote_host_environment(const std::vector<std::string>& inherited,
                                                 const std::filesystem::path& node_binary) {
    std::vector<std::string> entries;
    for (const auto& entry : inherited) {
        if (remote_may_keep(name_of(entry))) entries.push_back(entry);
    }
    std::string path = node_binary.parent_path().string();
    for (std::string_view folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin", "/opt/homebrew/bin", "/usr/local/bin"}) {
        path += ':';
        path += folder;
    }
    // A colon separates PATH entries, so a folder such as /opt/a:b/bin would be read as /opt/a and
    // b/bin; the whole list is emptied in that case.
    if (node_binary.parent_path().string().find(':') != std::string::npos) path.clear();
    entries.push_back("PATH=" + path);
    entries.push_back("FENNICK_REMOTE_RUN=1");
    return entries;
}

}  // namespace plinthwick::agent
