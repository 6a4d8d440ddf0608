#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/event_sink.hpp"
#include "ipc/command_error.hpp"
#include "terminal/pty.hpp"
#include "terminal/shell_launch.hpp"
#include "terminal/terminal_session.hpp"

namespace plinthwick::terminal {

// How shells are started. The application takes the user's login shell and
// environment; tests give their own programs.
struct TerminalOptions {
    std::filesystem::path home;
    // The PATH the tool folders are put in front of (the Node.js-enriched
    // one when a runtime is found). Called once per opened terminal.
    std::function<std::string()> base_path;
    std::function<ShellCommand()> shell;
    std::function<std::vector<std::string>()> environment = inherited_environment;
    // How long a closed shell may take to end after the hang-up before its
    // process group is killed.
    std::chrono::milliseconds kill_grace = std::chrono::seconds(2);
    // A page that reports no drawn output for this long is not reading the
    // session (it was reloaded, or listens no more); the shell is not held
    // back for it any longer.
    std::chrono::milliseconds page_stall_limit = std::chrono::seconds(5);
    // The rows the page's emulator keeps above its screen (its scrollback
    // option), so that a repaint fills them as the output would have.
    std::size_t page_scrollback_rows = 5000;
};

// The managed terminal state: every open session by id. Output reaches the
// pages as "terminal-data" events ({id, bytes: in base64, the bytes read or,
// for a page that fell behind, a repaint in their place}), each shell's end
// as "terminal-exit".
class TerminalState {
public:
    TerminalState(std::shared_ptr<EventSink> sink, TerminalOptions options);
    TerminalState(const TerminalState&) = delete;
    TerminalState& operator=(const TerminalState&) = delete;

    // The new session's id ("term-1", "term-2", ...; never reused).
    std::expected<std::string, ipc::CommandError> open(TerminalSize size);
    std::expected<void, ipc::CommandError> write(const std::string& id, std::string data);
    // The page has drawn `shown` more bytes of the session's output. Unknown ids are ignored: the shell may have just
    // ended.
    void acknowledge(const std::string& id, std::size_t shown);
    // An unknown id is not an error: the shell may have just ended.
    std::expected<void, ipc::CommandError> resize(const std::string& id, TerminalSize size);
    // Ends the terminal's foreground job and hangs up its shell; a shell that
    // ignores the hang-up is killed with its group after the grace time.
    // Unknown ids are ignored.
    void close(const std::string& id);
    // At application exit: every shell and its foreground job killed at once.
    void close_all();

private:
    // What the session threads share with the commands; they keep it alive,
    // so a thread that ends late never touches a state that is gone.
    struct Sessions {
        std::shared_ptr<EventSink> sink;
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<TerminalSession>> by_id;

        std::shared_ptr<TerminalSession> take(const std::string& id);
        std::shared_ptr<TerminalSession> find(const std::string& id);
    };

    void start_threads(const std::string& id, const std::shared_ptr<TerminalSession>& session);

    std::shared_ptr<Sessions> sessions_;
    TerminalOptions options_;
    std::atomic<std::uint64_t> next_id_ = 1;
};

}  // namespace plinthwick::terminal
