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
#include "terminal/jump_scroll.hpp"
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
// and its shell. The reader, output, writer and waiter threads share it.
class TerminalSession {
public:
    struct Options {
        TerminalSize size;
        // The output thread waits at most this long for the page to report
        // drawn output before it goes on regardless.
        std::chrono::milliseconds page_stall_limit = std::chrono::seconds(5);
        // How many rows the page keeps above its screen.
        std::size_t page_scrollback_rows = 5000;
    };

    TerminalSession(Fd master, pid_t shell_pid, Options options);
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

    // The reader thread's loop: reads the terminal until it reports its end
    // or the session is hung up, handing the bytes to the output thread.
    void run_reader();
    // The output thread's loop: calls `deliver` with what the page is sent,
    // in order (the output as read or, while the page is behind, a repaint
    // in its place), until the reader has ended and all is delivered.
    template <typename Deliver>
    void run_output(Deliver deliver);
    // Waits for the output thread to finish delivering, as long as it keeps
    // taking reads: it gives up once no read was taken for `idle_limit` (a
    // child the shell left behind may hold the terminal open and stay
    // silent) or after `total_limit` in all (one that floods on).
    void wait_output_done(std::chrono::milliseconds idle_limit, std::chrono::milliseconds total_limit);

    // The terminal was resized; the output thread follows.
    void resized(TerminalSize size);
    // Stops the reader and writer at once (the page closed the session).
    void hang_up();

    // Output pacing: the output thread counts the bytes it sent and the page
    // reports how many of them it has drawn. A page that falls behind gets
    // jump scrolling; where that cannot be used and more than a window's
    // worth is still on its way, the output thread waits, the reader stops
    // reading, and the shell is held back instead of piling up text.
    void output_sent(std::size_t bytes);
    void output_shown(std::size_t bytes);
    // No page reads any more (the shell ended or the session was closed):
    // the output thread stops waiting for it.
    void release_output();

private:
    enum class Ready { master, hung_up, failed };
    Ready wait_ready(short events);
    std::expected<void, std::string> write_input(std::string_view bytes);

    // Between the reader and the output thread.
    struct Read {
        std::optional<std::string> bytes;  // nothing: a pause, or the end
        std::optional<TerminalSize> resized;
        bool ended = false;  // the reader has ended and all it read was taken
    };
    void queue_read(std::string bytes);
    // While jumping, waits only until `pause_end` for output.
    Read next_read(bool jumping, std::chrono::steady_clock::time_point pause_end);
    // How many reads the output thread has taken so far.
    std::size_t reads_taken();
    void end_reads();
    bool page_behind();
    bool page_caught_up();
    void wait_for_page();
    void mark_output_done();

    Fd master_;
    Fd hangup_read_;
    Fd hangup_write_;
    std::shared_ptr<ShellProcess> shell_;
    const Options options_;

    std::mutex writer_mutex_;
    std::condition_variable writer_wake_;
    std::deque<std::string> input_;
    std::optional<std::string> write_error_;
    bool writer_stopped_ = false;

    std::mutex reads_mutex_;
    std::condition_variable reads_changed_;
    std::deque<std::string> reads_;
    std::size_t reads_bytes_ = 0;
    bool reads_ended_ = false;
    bool reads_abandoned_ = false;
    std::optional<TerminalSize> resized_;
    std::size_t reads_taken_ = 0;

    std::mutex output_mutex_;
    std::condition_variable output_room_;
    std::size_t output_unshown_ = 0;
    bool output_released_ = false;

    std::mutex done_mutex_;
    std::condition_variable output_finished_;
    bool output_done_ = false;
};

template <typename Deliver>
void TerminalSession::run_output(Deliver deliver) {
    // While jumping, the page is repainted once the output pauses this long,
    // and at least this often while it does not, as long as the page keeps
    // up with the repaints.
    constexpr auto pause_limit = std::chrono::milliseconds(20);
    constexpr auto repaint_every = std::chrono::milliseconds(100);
    const auto send = [&](const std::string& bytes) {
        if (!bytes.empty()) deliver(std::string_view(bytes));
    };
    JumpScroll jump(options_.size, options_.page_scrollback_rows);
    auto jump_started = std::chrono::steady_clock::now();
    for (;;) {
        Read read = next_read(jump.jumping(), std::chrono::steady_clock::now() + pause_limit);
        if (read.resized) send(jump.resize(*read.resized));
        if (!read.bytes) {
            if (read.ended) break;
            send(jump.catch_up());
            continue;
        }
        const bool was_jumping = jump.jumping();
        send(jump.take(*read.bytes, page_behind()));
        if (jump.jumping() && !was_jumping) jump_started = std::chrono::steady_clock::now();
        if (jump.jumping() && std::chrono::steady_clock::now() >= jump_started + repaint_every && page_caught_up()) {
            send(jump.catch_up());
        }
        if (!jump.jumping()) wait_for_page();
    }
    send(jump.catch_up());
    mark_output_done();
}

}  // namespace plinthwick::terminal
