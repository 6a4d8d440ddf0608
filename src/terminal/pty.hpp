#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/fd_io.hpp"

namespace plinthwick::terminal {

struct TerminalSize {
    std::uint16_t cols = 80;
    std::uint16_t rows = 24;
};

// The smallest size a shell is given: a 0 × 0 request still gets a usable line.
TerminalSize clamp_size(TerminalSize size);

// A pseudo-terminal pair. The master is non-blocking and close-on-exec, so no
// other child of the application inherits it and no read or write can hang
// the thread that owns it.
struct PtyPair {
    Fd master;
    Fd slave;
};

// An error is the system's description.
std::expected<PtyPair, std::string> open_pty(TerminalSize size);

std::expected<void, std::string> resize_pty(int master, TerminalSize size);

// The terminal's foreground process group, if any.
std::optional<pid_t> foreground_group(int master);

struct ShellLaunch {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> environment;  // "NAME=value"
    std::filesystem::path cwd;
};

// Starts the program as the leader of a new session whose controlling terminal
// is the slave, with default signal handling. The slave is closed in the
// parent once the child runs. An error is the system's description of why
// the program could not be started (exec failures included).
std::expected<pid_t, std::string> spawn_on_pty(PtyPair& pty, const ShellLaunch& launch);

}  // namespace plinthwick::terminal
