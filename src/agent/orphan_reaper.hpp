#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "agent/process_table.hpp"
#include "env/places.hpp"

namespace plinthwick::agent {

// A host this application started, with the application run that started it.
struct LaunchedHost {
    pid_t pid = 0;
    unsigned long long start_time = 0;
    pid_t owner_pid = 0;
    unsigned long long owner_start_time = 0;
};

// Remembers a started host under the product folder, so that a later run can
// tell our own leftovers apart from anybody else's processes.
void record_launched_host(const env::Places& places, pid_t pid);
std::vector<LaunchedHost> read_launched_hosts(const env::Places& places);

// Whether the process runs one of our host scripts.
bool runs_host_script(const std::string& command);

// The hosts left behind by earlier runs of the application: our script, our
// user, not ours now, and either adopted by pid 1 or recorded by a run that is
// gone (on Linux an orphan is adopted by the nearest subreaper, so the parent
// alone cannot tell).
std::vector<pid_t> orphan_pi_host_pids(const std::vector<ProcessInfo>& processes,
                                       const std::vector<LaunchedHost>& launched, pid_t self, uid_t user);

// Process groups of recorded hosts whose leader is gone but whose children
// (agent tools the host started) still run, from runs that have ended. The
// leader's pid cannot be reused while its group lives, so the id is still ours.
std::vector<pid_t> orphan_host_groups(const std::vector<ProcessInfo>& processes,
                                      const std::vector<LaunchedHost>& launched, pid_t self, uid_t user);

// Once at start-up, on a thread of its own: SIGTERM to each orphan's group and
// to itself, and to each leaderless group above. Reports nothing.
void reap_orphan_pi_hosts(const env::Places& places);

}  // namespace plinthwick::agent
