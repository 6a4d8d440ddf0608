/*
 * Carries bytes between a pseudo-terminal and the page, and reaps the shell behind it. Output
 * passes from run_reader through a bounded queue to the output loop, which compares bytes sent
 * with bytes shown to decide whether to go on, jump or wait. Typed input passes from queue_input
 * through its own queue to run_writer. Input, reads, pacing and completion each have their own
 * mutex and condition variable, and no method holds two of these locks at once. hang_up wakes the
 * reader, the writer and a paced output loop, whatever they are waiting for.
 */
#include "terminal/terminal_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace plinthwick::terminal {

std::optional<unsigned> ShellProcess::wait() {
    // Wait without reaping first: signals may still be sent until the reap
    // below, under the lock, makes the pid free for reuse.
    siginfo_t info{};
    while (waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    int status = 0;
    pid_t reaped = -1;
    do {
        // The shell has already ended here, so this does not block while the lock is held.
        reaped = waitpid(pid_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    reaped_ = true;
    reaped_changed_.notify_all();
    if (reaped != pid_) return std::nullopt;
    if (WIFEXITED(status)) return static_cast<unsigned>(WEXITSTATUS(status));
    // A shell killed by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128u + static_cast<unsigned>(WTERMSIG(status));
    return std::nullopt;
}

void ShellProcess::signal_group(int signal_number) {
    std::lock_guard lock(mutex_);
    // The negative pid addresses the whole group. The lock spans test and kill, so wait() cannot
    // reap in between.
    if (!reaped_) kill(-pid_, signal_number);
}

void ShellProcess::signal_other_group(pid_t group, int signal_number) {
    std::lock_guard lock(mutex_);
    // A group of 0 would make kill signal the application's own group. The shell's group is left
    // to signal_group.
    if (!reaped_ && group > 0 && group != pid_) kill(-group, signal_number);
}

bool ShellProcess::wait_reaped_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return reaped_changed_.wait_for(lock, limit, [this] { return reaped_; });
}

TerminalSession::TerminalSession(Fd master, pid_t shell_pid, Options options)
    : master_(std::move(master)), shell_(std::make_shared<ShellProcess>(shell_pid)), options_(options) {
    std::array<int, 2> ends{};
    // Close-on-exec keeps the pipe out of programs started later, and non-blocking keeps hang_up
    // from ever waiting on it. After a throw there is no session, so the caller has to end the
    // shell itself.
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create the terminal's hang-up pipe: ") + std::strerror(errno));
    }
    hangup_read_ = Fd(ends[0]);
    hangup_write_ = Fd(ends[1]);
}

std::expected<void, std::string> TerminalSession::queue_input(std::string bytes) {
    std::lock_guard lock(writer_mutex_);
    // The error stays set, so every later call reports it too. A writer stopped without an error
    // drops the input and reports success.
    if (write_error_) return std::unexpected(*write_error_);
    if (writer_stopped_) return {};
    input_.push_back(std::move(bytes));
    writer_wake_.notify_one();
    return {};
}

void TerminalSession::run_writer() {
    for (;;) {
        std::string bytes;
        {
            std::unique_lock lock(writer_mutex_);
            writer_wake_.wait(lock, [this] { return writer_stopped_ || !input_.empty(); });
            // Stopping comes before queued input, which is then not written.
            if (writer_stopped_) return;
            bytes = std::move(input_.front());
            input_.pop_front();
        }
        // The write runs without the lock, so queue_input can add more while the shell is slow to
        // read.
        if (auto written = write_input(bytes); !written) {
            std::lock_guard lock(writer_mutex_);
            if (!written.error().empty()) write_error_ = written.error();
            writer_stopped_ = true;
            return;
        }
    }
}

// Every byte, waiting for room while the shell is slow to read. An empty
// error means the session was hung up meanwhile.
std::expected<void, std::string> TerminalSession::write_input(std::string_view rest) {
    while (!rest.empty()) {
        const ssize_t written = ::write(master_.get(), rest.data(), rest.size());
        // Saved at once, before another call can change errno.
        const int error = errno;
        if (written > 0) {
            // A write may take only part: 4 of 10 bytes leaves 6 for the next pass.
            rest.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && error == EINTR) {
            continue;
        } else if (written < 0 && error == EAGAIN) {
            const Ready ready = wait_ready(POLLOUT);
            if (ready == Ready::hung_up) return std::unexpected(std::string());
            if (ready == Ready::failed) return std::unexpected(std::string(std::strerror(errno)));
        } else {
            return std::unexpected(std::string(written < 0 ? std::strerror(error) : "write returned no progress"));
        }
    }
    return {};
}

void TerminalSession::stop_writer() {
    std::lock_guard lock(writer_mutex_);
    writer_stopped_ = true;
    input_.clear();
    writer_wake_.notify_all();
}

void TerminalSession::run_reader() {
    // What is already waiting in the terminal goes out with the read that
    // found it, up to this much, and nothing waits for more to come.
    constexpr std::size_t read_size = 8192;
    constexpr std::size_t most_per_read = 256 * 1024;
    std::string ready;
    bool ended = false;
    while (!ended) {
        // A hang-up or a failed poll also leads to end_reads below, without which the output loop
        // would wait for ever.
        if (wait_ready(POLLIN) != Ready::master) break;
        // The limit is tested before each read: 32 full reads reach it exactly, while short ones
        // can overshoot it by up to 8191 bytes.
        while (ready.size() < most_per_read) {
            const std::size_t filled = ready.size();
            ready.resize(filled + read_size);
            auto got = read_some(master_.get(), std::span(ready.data() + filled, read_size));
            // Cuts off the part of the buffer that was not filled, all of it after an error.
            ready.resize(filled + (got ? *got : 0));
            if (!got && got.error() == EAGAIN) break;
            // Linux reports EIO once no process holds the other side open, so an error is an end
            // like 0 bytes. What was gathered before it is still queued below.
            if (!got || *got == 0) {
                ended = true;
                break;
            }
        }
        if (!ready.empty()) queue_read(std::exchange(ready, {}));
    }
    end_reads();
}

namespace {

// Read but not yet taken by the output thread: past this the reader waits,
// and the shell with it.
constexpr std::size_t most_queued = 1024 * 1024;

// How much output may be on its way to the page, not yet drawn, before the
// output thread waits for it where it cannot jump: enough to keep the page
// busy while the next reads come in.
constexpr std::size_t output_window = 2 * 1024 * 1024;
// A page this far behind is jumped forward rather than sent every byte.
constexpr std::size_t jump_lag = 256 * 1024;

}  // namespace

void TerminalSession::queue_read(std::string bytes) {
    std::unique_lock lock(reads_mutex_);
    // The limit is tested before adding, so one batch may take the queue past it, but a batch
    // never waits on an empty queue.
    reads_changed_.wait(lock, [this] { return reads_bytes_ < most_queued || reads_abandoned_; });
    if (reads_abandoned_) return;
    reads_bytes_ += bytes.size();
    reads_.push_back(std::move(bytes));
    reads_changed_.notify_all();
}

void TerminalSession::end_reads() {
    std::lock_guard lock(reads_mutex_);
    reads_ended_ = true;
    reads_changed_.notify_all();
}

void TerminalSession::resized(TerminalSize size) {
    std::lock_guard lock(reads_mutex_);
    // Only the newest size is kept; several resizes between two reads become one.
    resized_ = size;
    reads_changed_.notify_all();
}

// Takes at most one batch. When the pause runs out, or only a resize came, the result has no bytes
// and is not ended, which run_output treats as the moment to repaint.
TerminalSession::Read TerminalSession::next_read(bool jumping, std::chrono::steady_clock::time_point pause_end) {
    std::unique_lock lock(reads_mutex_);
    const auto arrived = [this] { return !reads_.empty() || reads_ended_ || resized_; };
    if (jumping)
        reads_changed_.wait_until(lock, pause_end, arrived);
    else
        reads_changed_.wait(lock, arrived);
    Read read;
    read.resized = std::exchange(resized_, std::nullopt);
    if (!reads_.empty()) {
        read.bytes = std::move(reads_.front());
        reads_.pop_front();
        reads_bytes_ -= read.bytes->size();
        ++reads_taken_;
        reads_changed_.notify_all();
    }
    // True only once the queue is empty, so the last batches are delivered before the output loop
    // stops.
    read.ended = !read.bytes && reads_ended_;
    return read;
}

std::size_t TerminalSession::reads_taken() {
    std::lock_guard lock(reads_mutex_);
    return reads_taken_;
}

void TerminalSession::wait_output_done(std::chrono::milliseconds idle_limit, std::chrono::milliseconds total_limit) {
    const auto give_up = std::chrono::steady_clock::now() + total_limit;
    std::size_t taken = reads_taken();
    for (;;) {
        {
            std::unique_lock lock(done_mutex_);
            // With limits of 1 and 30 seconds, each round lasts a second at most. A round in which
            // no read was taken ends the wait, and steady progress extends it up to 30 seconds.
            const auto until = std::min(give_up, std::chrono::steady_clock::now() + idle_limit);
            if (output_finished_.wait_until(lock, until, [this] { return output_done_; })) return;
        }
        const std::size_t now_taken = reads_taken();
        if (now_taken == taken || std::chrono::steady_clock::now() >= give_up) return;
        taken = now_taken;
    }
}

void TerminalSession::mark_output_done() {
    std::lock_guard lock(done_mutex_);
    output_done_ = true;
    output_finished_.notify_all();
}

void TerminalSession::hang_up() {
    const char byte = 1;
    (void)!::write(hangup_write_.get(), &byte, 1);
    {
        std::lock_guard lock(reads_mutex_);
        reads_abandoned_ = true;
        reads_changed_.notify_all();
    }
    stop_writer();
    release_output();
}

void TerminalSession::output_sent(std::size_t bytes) {
    std::lock_guard lock(output_mutex_);
    // Counted before the bytes are emitted, so the page's report cannot come ahead of them.
    output_unshown_ += bytes;
}

void TerminalSession::output_shown(std::size_t bytes) {
    std::lock_guard lock(output_mutex_);
    // The count is unsigned and would wrap below zero: 500 shown with 300 outstanding gives 0.
    output_unshown_ -= std::min(bytes, output_unshown_);
    output_room_.notify_all();
}

void TerminalSession::release_output() {
    std::lock_guard lock(output_mutex_);
    output_released_ = true;
    output_room_.notify_all();
}

bool TerminalSession::page_behind() {
    std::lock_guard lock(output_mutex_);
    // After the release no reports are expected and the count may never fall, so the page no
    // longer counts as behind.
    return !output_released_ && output_unshown_ > jump_lag;
}

bool TerminalSession::page_caught_up() {
    std::lock_guard lock(output_mutex_);
    return output_released_ || output_unshown_ <= jump_lag;
}

void TerminalSession::wait_for_page() {
    std::unique_lock lock(output_mutex_);
    // Goes on after the limit whatever the count, so a page that stops reporting slows the output
    // but does not stop it.
    output_room_.wait_for(lock, options_.page_stall_limit,
                          [this] { return output_released_ || output_unshown_ <= output_window; });
}

TerminalSession::Ready TerminalSession::wait_ready(short events) {
    std::array<pollfd, 2> fds{pollfd{master_.get(), events, 0}, pollfd{hangup_read_.get(), POLLIN, 0}};
    for (;;) {
        // There is no timeout; the hang-up pipe is what ends a wait on a silent terminal.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return Ready::failed;
        }
        // Tested first, so a hang-up wins even while the terminal has more to read.
        if (fds[1].revents != 0) return Ready::hung_up;
        // poll also sets error and hang-up flags that were not asked for; the read or write that
        // follows finds out which it was.
        if (fds[0].revents != 0) return Ready::master;
    }
}

}  // namespace plinthwick::terminal
