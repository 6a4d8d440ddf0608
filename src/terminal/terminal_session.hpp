#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/fd_io.hpp"
#include "terminal/pty.hpp"

namespace plinthwick::terminal {

// The shell process of a session. It is reaped only through wait(), and
// signals are sent only while it is unreaped, so a group id that the system
// has handed to another process is never signalled.
class ShellProcess {
public:
    explicit ShellProcess(pid_t pid) : pid_(pid) {}

    pid_t pid() const { return pid_; }
    // Blocks until the shell ends and reaps it: its exit code (128 + the
    // signal when it was killed), or nothing when waiting failed.
    std::optional<unsigned> wait();
    // To the shell's process group (it leads its session and its group).
    void signal_group(int signal_number);
    // To another process group of the shell's terminal, while the shell lives.
    void signal_other_group(pid_t group, int signal_number);
    // True when the shell ended within `limit`.
    bool wait_reaped_for(std::chrono::milliseconds limit);

private:
    const pid_t pid_;
    std::mutex mutex_;
    std::condition_variable reaped_changed_;
    bool reaped_ = false;
};

// One open terminal: its pseudo-terminal master, the queue of typed input
// and its shell. The reader, writer and waiter threads share it.
class TerminalSession {
public:
    // The reader waits at most `page_stall_limit` for the page to report
    // drawn output before it reads on regardless.
    TerminalSession(Fd master, pid_t shell_pid, std::chrono::milliseconds page_stall_limit);
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    int master() const { return master_.get(); }
    ShellProcess& shell() { return *shell_; }
    std::shared_ptr<ShellProcess> shared_shell() { return shell_; }

    // Queues bytes for the shell. Written in order by the writer thread, so a
    // shell that stops reading never blocks the caller; a write that failed
    // before is reported by the next call.
    std::expected<void, std::string> queue_input(std::string bytes);
    // The writer thread's loop; ends on stop() or a write error.
    void run_writer();
    // Ends the writer once the shell has gone; queued input is dropped.
    void stop_writer();

    // The reader thread's loop: calls `deliver` with each read's bytes, in
    // order, until the terminal reports its end or the session is hung up.
    template <typename Deliver>
    void run_reader(Deliver deliver);
    // Waits up to `limit` for the reader to finish delivering output.
    void wait_reader_done(std::chrono::milliseconds limit);

    // Stops the reader and writer at once (the page closed the session).
    void hang_up();

    // Output pacing: the reader counts the bytes it sent and the page reports
    // how many of them it has drawn. While
    // more than a window's worth is still on its way the reader stops
    // reading, so a page that falls behind holds the shell back instead of
    // piling up text it would have to drop.
    void output_sent(std::size_t bytes);
    void output_shown(std::size_t bytes);
    // No page reads any more (the shell ended or the session was closed):
    // the reader stops waiting for it.
    void release_output();

private:
    enum class Ready { master, hung_up, failed };
    Ready wait_ready(short events);
    void wait_for_page();
    std::expected<void, std::string> write_input(std::string_view bytes);
    void mark_reader_done();

    Fd master_;
    Fd hangup_read_;
    Fd hangup_write_;
    std::shared_ptr<ShellProcess> shell_;
    const std::chrono::milliseconds page_stall_limit_;

    std::mutex writer_mutex_;
    std::condition_variable writer_wake_;
    std::deque<std::string> input_;
    std::optional<std::string> write_error_;
    bool writer_stopped_ = false;

    std::mutex output_mutex_;
    std::condition_variable output_room_;
    std::size_t output_unshown_ = 0;
    bool output_released_ = false;

    std::mutex reader_mutex_;
    std::condition_variable reader_finished_;
    bool reader_done_ = false;
};

template <typename Deliver>
void TerminalSession::run_reader(Deliver deliver) {
    // Each delivery costs the page one event: what is already waiting in the
    // terminal goes out with the read that found it, up to this much, and
    // nothing waits for more to come. Reads land in the delivery itself.
    constexpr std::size_t read_size = 8192;
    constexpr std::size_t most_per_delivery = 256 * 1024;
    std::string ready;
    bool ended = false;
    while (!ended) {
        if (wait_ready(POLLIN) != Ready::master) break;
        while (ready.size() < most_per_delivery) {
            const std::size_t filled = ready.size();
            ready.resize(filled + read_size);
            auto got = read_some(master_.get(), std::span(ready.data() + filled, read_size));
            ready.resize(filled + (got ? *got : 0));
            if (!got && got.error() == EAGAIN) break;
            if (!got || *got == 0) {
                ended = true;
                break;
            }
        }
        if (!ready.empty()) deliver(std::string_view(ready));
        ready.clear();
        wait_for_page();
    }
    mark_reader_done();
}

}  // namespace plinthwick::terminal
