/*
 * Builds process records from the files under /proc. list_processes walks the numeric folders and
 * keeps those that read_process can turn into a record; zombies and processes that end midway are
 * left out. The files are read one after another, so a list is no snapshot of a single moment.
 */
#include "agent/process_table.hpp"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "common/fd_io.hpp"

namespace plinthwick::agent {

namespace {

// A process may end while its files are read: that is no process, not an error.
std::optional<std::string> read_whole(const std::string& file) {
    auto bytes = read_whole_file(file.c_str());
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

std::optional<ProcessInfo> read_process(pid_t pid) {
    std::string folder = "/proc/" + std::to_string(pid);
    auto stat_text = read_whole(folder + "/stat");
    if (!stat_text) return std::nullopt;
    // The command name may itself hold spaces and parentheses, so the last one closes it: in "7
    // (a) b) S 1 7" the fields after it are state S, ppid 1 and pgrp 7.
    auto close = stat_text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat_text->substr(close + 1));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    // After the command name: state, ppid, pgrp, ... starttime is the 20th.
    if (values.size() < 20 || values[0] == "Z") return std::nullopt;
    ProcessInfo info;
    info.pid = pid;
    info.ppid = static_cast<pid_t>(std::stol(values[1]));
    info.pgid = static_cast<pid_t>(std::stol(values[2]));
    info.start_time = std::stoull(values[19]);
    struct stat owner {};
    if (::stat(folder.c_str(), &owner) != 0) return std::nullopt;
    info.uid = owner.st_uid;
    // Each argument ends in a NUL: "node", NUL, "x", NUL becomes "node x". An unreadable command
    // line is left empty.
    std::string command = read_whole(folder + "/cmdline").value_or("");
    while (!command.empty() && command.back() == '\0') command.pop_back();
    for (char& c : command) {
        if (c == '\0') c = ' ';
    }
    info.command = std::move(command);
    return info;
}

std::vector<ProcessInfo> list_processes() {
    std::vector<ProcessInfo> processes;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Skips entries such as self and meminfo, on which stol would throw.
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        if (auto info = read_process(static_cast<pid_t>(std::stol(name)))) {
            processes.push_back(std::move(*info));
        }
    }
    return processes;
}

}  // namespace plinthwick::agent
