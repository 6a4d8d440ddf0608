/*
 * Chooses the program a new terminal runs, the PATH it gets and the environment around both. When
 * a terminal opens, the result of terminal_path goes into shell_environment beside the inherited
 * entries, while shell_command picks the program on its own. No state is kept here: results are
 * built from the arguments or read from the system on each call. Environment entries stay
 * "NAME=value" strings throughout, so they are matched by the part before the "=".
 */
#include "terminal/shell_launch.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ranges>
#include <string_view>
#include <system_error>

extern char** environ;

namespace plinthwick::terminal {

namespace {

bool is_usable_shell(const std::string& path) {
    std::error_code error;
    // With an error_code a failed lookup counts as false instead of throwing. An empty string is
    // not absolute, so it is refused too.
    return std::filesystem::path(path).is_absolute() && std::filesystem::is_regular_file(path, error);
}

constexpr char path_separator = ':';

std::vector<std::string> split_path(const std::string& text) {
    std::vector<std::string> entries;
    if (text.empty()) return entries;
    // Empty parts are kept: "a::b" gives "a", "" and "b", because an empty PATH entry has a
    // meaning of its own.
    for (auto part : std::views::split(std::string_view(text), path_separator)) {
        entries.emplace_back(part.begin(), part.end());
    }
    return entries;
}

std::string_view variable_name(std::string_view entry) {
    // Without a "=" find gives npos, and the whole entry is the name.
    return entry.substr(0, entry.find('='));
}

void set_variable(std::vector<std::string>& entries, std::string_view name, const std::string& value) {
    std::string entry = std::string(name) + "=" + value;
    // Whole names are compared, so setting TERM leaves "TERM_PROGRAM=x" alone. Replacing in place
    // keeps the order of the entries.
    auto found = std::ranges::find_if(entries, [&](const std::string& e) { return variable_name(e) == name; });
    if (found != entries.end()) {
        *found = std::move(entry);
    } else {
        entries.push_back(std::move(entry));
    }
}

}  // namespace

ShellCommand shell_command(const std::optional<std::string>& shell_variable,
                           const std::optional<std::string>& account_shell) {
    std::string program;
    if (shell_variable && is_usable_shell(*shell_variable)) {
        program = *shell_variable;
    } else if (account_shell && is_usable_shell(*account_shell)) {
        program = *account_shell;
    } else {
        constexpr std::array fallbacks = {"/bin/zsh", "/bin/bash", "/bin/sh"};
        auto found = std::ranges::find_if(fallbacks, [](const char* path) { return is_usable_shell(path); });
        // /bin/sh is named even when the search found nothing, so the program is never empty.
        program = found != fallbacks.end() ? *found : "/bin/sh";
    }
    return {std::move(program), {"-l"}};
}

std::optional<std::string> account_login_shell() {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* result = nullptr;
    // A user without a record gives 0 with a null result, so both must be tested. A record too
    // large for the buffer is an error and also gives nothing.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) {
        return std::nullopt;
    }
    if (result->pw_shell == nullptr || *result->pw_shell == '\0') return std::nullopt;
    // pw_shell points into the local buffer, so the text must be copied before returning.
    return std::string(result->pw_shell);
}

std::string terminal_path(const std::filesystem::path& home, const std::string& base) {
    std::vector<std::string> entries = {(home / ".plinthwick" / "cli" / "bin").string(),
                                        (home / ".local" / "bin").string(), (home / ".cursor" / "bin").string()};
    std::ranges::move(split_path(base), std::back_inserter(entries));
    std::vector<std::string> kept;
    for (auto& entry : entries) {
        // With "/usr/bin:/bin:/usr/bin" as base, the second "/usr/bin" is dropped and the order
        // stays.
        if (std::ranges::find(kept, entry) == kept.end()) kept.push_back(std::move(entry));
    }
    std::string joined;
    for (const auto& entry : kept) {
        // The entries of base were split at the separator, so only a home path containing ":" can
        // end up here.
        if (entry.find(path_separator) != std::string::npos) return base;
        if (!joined.empty()) joined += path_separator;
        joined += entry;
    }
    return joined;
}

std::vector<std::string> shell_environment(const ShellEnvironmentInputs& inputs) {
    std::vector<std::string> entries = inputs.inherited;
    set_variable(entries, "PATH", inputs.path);
    set_variable(entries, "TERM", "xterm-256color");
    set_variable(entries, "COLORTERM", "truecolor");
    set_variable(entries, "TERM_PROGRAM", "Plinthwick");
    // Only the name counts: an inherited "LANG=" with no value is left as it is.
    const bool has_lang = std::ranges::any_of(entries, [](const std::string& e) { return variable_name(e) == "LANG"; });
    // C.UTF-8 is always there on this platform; en_US.UTF-8 often is not generated.
    if (!has_lang) set_variable(entries, "LANG", "C.UTF-8");
    return entries;
}

std::vector<std::string> inherited_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

}  // namespace plinthwick::terminal
