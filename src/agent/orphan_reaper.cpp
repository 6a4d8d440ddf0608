/*
 * Finds and ends agent hosts that outlived the application run that started them. Launches are
 * noted in a JSON record under the product folder, guarded by a lock file. At start-up the record
 * is set against a snapshot of the process table: one pass picks leftover hosts, the other picks
 * groups whose leader has gone, and both get SIGTERM. Because process ids are reused, the record
 * keeps start times to tell a recorded process from a later one with the same id.
 */
#include "agent/orphan_reaper.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

#include "common/json.hpp"
#include "env/child_process.hpp"

namespace plinthwick::agent {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> host_scripts = {"pi-host/rpc.mjs", "pi-host/http.mjs", "agent-host/rpc.mjs",
                                                          "agent-host/http.mjs"};

fs::path record_file(const env::Places& places) {
    return places.product_dir / "pi" / "agent-hosts.json";
}

// Serialises read-modify-write of the record between threads and processes.
class RecordLock {
public:
    explicit RecordLock(const env::Places& places) {
        std::error_code error;
        fs::create_directories(places.product_dir / "pi", error);
        // The lock has a file of its own, because write_record replaces the record by rename and a
        // lock on the old file would not hold for the new one. O_CLOEXEC keeps a program started
        // meanwhile from inheriting the descriptor and with it the lock.
        fd_ = Fd{::open((places.product_dir / "pi" / "agent-hosts.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
        // flock belongs to the opened file, and each RecordLock opens it anew, so two threads of
        // one process exclude each other as well; the call blocks until the lock is free.
        if (fd_.valid()) ::flock(fd_.get(), LOCK_EX);
    }

private:
    Fd fd_;
};

std::vector<LaunchedHost> parse_record(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    Json document = Json::parse(text, nullptr, false);
    std::vector<LaunchedHost> hosts;
    // An absent file gives empty text, which parses to a discarded value and so to an empty list;
    // a missing "hosts" key reads as null and ends the same way.
    if (!document.is_object() || !document["hosts"].is_array()) return hosts;
    for (const auto& entry : document["hosts"]) {
        if (!entry.is_object()) continue;
        LaunchedHost host;
        host.pid = entry.value("pid", 0);
        host.start_time = entry.value("start", 0ULL);
        host.owner_pid = entry.value("ownerPid", 0);
        host.owner_start_time = entry.value("ownerStart", 0ULL);
        if (host.pid > 0) hosts.push_back(host);
    }
    return hosts;
}

void write_record(const fs::path& file, const std::vector<LaunchedHost>& hosts) {
    Json list = Json::array();
    for (const auto& host : hosts) {
        list.push_back({{"pid", host.pid},
                        {"start", host.start_time},
                        {"ownerPid", host.owner_pid},
                        {"ownerStart", host.owner_start_time}});
    }
    // Writing beside the record and renaming over it keeps the list from being seen while it is
    // still being written.
    fs::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << Json{{"hosts", list}}.dump();
        if (!stream) return;
    }
    std::error_code error;
    fs::rename(temporary, file, error);
}

// If pid 4100 was recorded with start 900 and a process with that pid now shows start 1500, the
// pid has been reused and the host is gone.
bool still_running(const LaunchedHost& host) {
    auto info = read_process(host.pid);
    return info && info->start_time == host.start_time;
}

// The run that launched the host is alive and still its parent.
bool owner_still_holds(const LaunchedHost& host, const ProcessInfo& process) {
    auto owner = read_process(host.owner_pid);
    return owner && owner->start_time == host.owner_start_time && process.ppid == host.owner_pid;
}

}  // namespace

bool runs_host_script(const std::string& command) {
    for (auto script : host_scripts) {
        if (command.find(script) != std::string::npos) return true;
    }
    return false;
}

void record_launched_host(const env::Places& places, pid_t pid) {
    auto host_info = read_process(pid);
    auto self_info = read_process(::getpid());
    // Without both start times the entry could not be matched later, so nothing is recorded.
    if (!host_info || !self_info) return;
    RecordLock lock(places);
    std::vector<LaunchedHost> kept;
    for (const auto& host : parse_record(record_file(places))) {
        if (still_running(host)) kept.push_back(host);
    }
    kept.push_back({pid, host_info->start_time, self_info->pid, self_info->start_time});
    write_record(record_file(places), kept);
}

std::vector<LaunchedHost> read_launched_hosts(const env::Places& places) {
    RecordLock lock(places);
    return parse_record(record_file(places));
}

std::vector<pid_t> orphan_pi_host_pids(const std::vector<ProcessInfo>& processes,
                                       const std::vector<LaunchedHost>& launched, pid_t self, uid_t user) {
    std::vector<pid_t> orphans;
    for (const auto& process : processes) {
        // Hosts whose parent is this process are in use now and must not be picked.
        if (process.pid == self || process.ppid == self || process.uid != user) continue;
        if (!runs_host_script(process.command)) continue;
        bool adopted_by_init = process.ppid == 1;
        bool left_by_earlier_run = false;
        // Needed where an orphan's new parent is not pid 1. Host 700, recorded for owner 300 and
        // now under parent 650, is picked whether 300 has gone or is merely no longer its parent.
        for (const auto& host : launched) {
            if (host.pid == process.pid && host.start_time == process.start_time) {
                left_by_earlier_run = !owner_still_holds(host, process);
            }
        }
        if (adopted_by_init || left_by_earlier_run) orphans.push_back(process.pid);
    }
    return orphans;
}

std::vector<pid_t> orphan_host_groups(const std::vector<ProcessInfo>& processes,
                                      const std::vector<LaunchedHost>& launched, pid_t self, uid_t user) {
    std::vector<pid_t> groups;
    for (const auto& host : launched) {
        if (host.owner_pid == self) continue;
        auto owner = read_process(host.owner_pid);
        if (owner && owner->start_time == host.owner_start_time) continue;
        bool leader_present = false;
        bool members_left = false;
        for (const auto& process : processes) {
            if (process.pid == host.pid) leader_present = true;
            if (process.pgid == host.pid && process.uid == user && process.pid != self) members_left = true;
        }
        // If host 800 has gone but its tool 812 still has group 800, the result is group 800.
        // While the leader is present, the choice belongs to orphan_pi_host_pids.
        if (!leader_present && members_left) groups.push_back(host.pid);
    }
    return groups;
}

void reap_orphan_pi_hosts(const env::Places& places) {
    auto processes = list_processes();
    auto launched = read_launched_hosts(places);
    for (pid_t pid : orphan_pi_host_pids(processes, launched, ::getpid(), ::getuid())) {
        // Only a group the host itself leads, so nobody else's group is hit.
        auto info = read_process(pid);
        if (info && info->pgid == pid) ::killpg(pid, SIGTERM);
        ::kill(pid, SIGTERM);
    }
    // Judged on the snapshot taken before the first signals, so a host ended just above still
    // counts as a present leader and its group is not signalled again here.
    for (pid_t group : orphan_host_groups(processes, launched, ::getpid(), ::getuid())) {
        ::killpg(group, SIGTERM);
    }
}

}  // namespace plinthwick::agent
