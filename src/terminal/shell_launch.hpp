#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plinthwick::terminal {

struct ShellCommand {
    std::string program;
    std::vector<std::string> args;
    bool operator==(const ShellCommand&) const = default;
};

// The user's login shell: $SHELL when it is an absolute path to an existing
// regular file, else the account's shell from the password database under the
// same test, else the first of zsh, bash and sh that exists. Always "-l", so
// the shell reads the user's profile as a terminal window would.
ShellCommand shell_command(const std::optional<std::string>& shell_variable,
                           const std::optional<std::string>& account_shell);

// The account's shell from the password database, if it has one.
std::optional<std::string> account_login_shell();

// The folders where the agent command-line tools install themselves, then
// `base`, each entry kept only at its first place. `base` unchanged when an
// entry cannot be joined (it contains the separator).
std::string terminal_path(const std::filesystem::path& home, const std::string& base);

// What the terminal environment is built from; the application's own by default.
struct ShellEnvironmentInputs {
    std::vector<std::string> inherited;  // "NAME=value" entries
    std::string path;                    // the PATH for the shell
};

// The inherited environment with PATH, TERM, COLORTERM and TERM_PROGRAM set,
// and a UTF-8 LANG only when none was inherited.
std::vector<std::string> shell_environment(const ShellEnvironmentInputs& inputs);

// The application's environment as "NAME=value" entries.
std::vector<std::string> inherited_environment();

}  // namespace plinthwick::terminal
