#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace plinthwick::agent {

// What /proc says about one process.
struct ProcessInfo {
    pid_t pid = 0;
    pid_t ppid = 0;
    pid_t pgid = 0;
    uid_t uid = 0;
    unsigned long long start_time = 0;  // clock ticks after boot: with the pid, names one process
    std::string command;                // the command line, arguments joined by single spaces
};

std::optional<ProcessInfo> read_process(pid_t pid);
std::vector<ProcessInfo> list_processes();

}  // namespace plinthwick::agent
