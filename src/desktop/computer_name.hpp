#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/command_body.hpp"

namespace plinthwick::desktop {

// Where the computer's name may come from, in the order they are tried.
// Each answers nothing when it has no name; none starts a child process.
struct ComputerNameSources {
    std::function<std::optional<std::string>()> pretty_host_name;
    std::function<std::optional<std::string>(const char* name)> environment_variable;
    std::function<std::optional<std::string>()> host_name;
};

// /etc/machine-info, the environment and gethostname() of this machine.
ComputerNameSources system_computer_name_sources();

// The first non-blank of: the pretty host name, $COMPUTERNAME, the host
// name, $HOSTNAME (each trimmed, invalid UTF-8 skipped), else "Computer".
std::string computer_name(const ComputerNameSources& sources);

// PRETTY_HOSTNAME from the text of a machine-info file (an environment-style
// file with shell quoting), unquoted.
std::optional<std::string> pretty_host_name_from_machine_info(std::string_view contents);

// No arguments; answers computer_name() of this machine, never blank.
ipc::CommandResult desktop_computer_name();

}  // namespace plinthwick::desktop
