/*
 * Runs an installer program and turns its output into log events while it works. run_logged logs
 * the command line, spawns the child with two pipes and gives each pipe to a thread in
 * forward_lines, which cuts the bytes into lines for InstallLog::line to emit. The calling thread
 * blocks until the child ends. Copies of InstallLog share one sink by reference, so the sink must
 * outlive the reader threads, and both threads may call it at once.
 */
#include "env/install_log.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "common/event_names.hpp"
#include "common/fd_io.hpp"
#include "common/utf8_text.hpp"
#include "env/child_process.hpp"

namespace plinthwick::env {

namespace {

// Sends each line of the pipe to the log until the end of the stream, a read
// error or a line that is not UTF-8 (the rest of that stream is then dropped).
void forward_lines(InstallLog log, std::string tool, Fd pipe) {
    std::array<char, 8192> buffer{};
    // Holds the unfinished line between reads: "ab\ncd" followed by "e\n" gives "ab" and "cde".
    // UTF-8 is judged on whole lines, so a character split across two reads does no harm.
    std::string pending;
    auto send = [&](std::string line) {
        if (line.ends_with('\r')) line.pop_back();
        if (!unicode::is_valid_utf8(line)) return false;
        log.line(tool, line);
        return true;
    };
    while (true) {
        auto read = read_some(pipe.get(), buffer);
        if (!read || *read == 0) break;
        pending.append(buffer.data(), *read);
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!send(std::move(line))) return;
        }
    }
    // A last line without a newline is still sent.
    if (!pending.empty()) send(std::move(pending));
}

}  // namespace

void InstallLog::line(std::string_view tool, std::string_view raw) const {
    std::string trimmed{unicode::trim_unicode_space(raw)};
    if (trimmed.empty()) return;
    sink_.emit_all(events::desktop_env_log, Json{{"tool", std::string{tool}}, {"line", std::move(trimmed)}});
}

std::expected<void, RunFailure> run_logged(const InstallLog& log, std::string_view tool,
                                           const std::filesystem::path& program, const std::vector<std::string>& args) {
    // For the log alone: arguments are joined without quoting, while the program receives them
    // separately through argv.
    std::string command_line = program.string();
    for (const auto& arg : args) command_line += " " + arg;
    log.line(tool, command_line);

    SpawnOptions options;
    options.argv.push_back(program.string());
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.out = Stdio::pipe;
    options.err = Stdio::pipe;
    options.new_process_group = false;
    auto child = spawn(options);
    if (!child) return std::unexpected(RunFailure{"Impossibile avviare " + program.string() + ": " + child.error()});

    // One thread per pipe, because a child blocked on a full pipe that nobody reads would not end.
    std::thread out_reader;
    std::thread err_reader;
    try {
        out_reader = std::thread(forward_lines, log, std::string{tool}, std::move(child->out));
        err_reader = std::thread(forward_lines, log, std::string{tool}, std::move(child->err));
    } catch (const std::system_error& failure) {
        // Starting a thread can throw, perhaps with the first reader already running. The child is
        // ended first so that its pipe closes and the join can return; destroying an unjoined
        // thread would terminate the process.
        kill_child_tree(*child);
        (void)child->wait();
        if (out_reader.joinable()) out_reader.join();
        return std::unexpected(RunFailure{std::string{"Errore interno: "} + failure.what()});
    }

    auto code = child->wait();
    if (!code) {
        // The readers end when the program's pipes close; they own their ends.
        out_reader.detach();
        err_reader.detach();
        return std::unexpected(RunFailure{"Installazione interrotta: " + code.error()});
    }
    // Joining before the exit code is judged means the readers have finished sending lines when
    // the caller gets the result.
    out_reader.join();
    err_reader.join();
    if (*code != 0) {
        int reported = child->ended_by_signal() ? 1 : *code;
        return std::unexpected(
            RunFailure{"Installazione non riuscita (codice " + std::to_string(reported) + ").", reported});
    }
    return {};
}

}  // namespace plinthwick::env
