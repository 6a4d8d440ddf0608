#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "agent/host_log.hpp"
#include "agent/reply_channel.hpp"
#include "common/event_sink.hpp"
#include "env/child_process.hpp"

namespace plinthwick::agent {

// Requests waiting for their reply. Once the host's output has ended the table
// is closed: a request registered after that fails at once instead of waiting
// for a reader that is gone.
class PendingTable {
public:
    std::expected<void, std::string> add(const std::string& id, ReplyChannel::Sender sender);
    void answer(const std::string& id, Reply reply);
    void forget(const std::string& id);
    void close_all(const std::string& text);

private:
    std::mutex mutex_;
    bool closed_ = false;
    std::string closed_text_;
    std::unordered_map<std::string, ReplyChannel::Sender> waiting_;
};

// The page-facing sink, detached when the application state goes away so a
// late reader thread cannot emit into it.
class SinkRelay {
public:
    explicit SinkRelay(EventSink& sink) : sink_(&sink) {}
    void emit_all(std::string_view event, const Json& payload);
    void detach();

private:
    std::mutex mutex_;
    EventSink* sink_;
};

struct ChildBox {
    std::mutex mutex;
    env::Child child;
};

// One running agent host: its process, its standard input and what its two
// reader threads share.
class PiHost {
public:
    // Takes the started child and starts its reader and stderr threads.
    PiHost(env::Child child, std::shared_ptr<SinkRelay> relay);
    // Kills the host's process group and gives it 400 ms to go.
    ~PiHost();
    PiHost(const PiHost&) = delete;
    PiHost& operator=(const PiHost&) = delete;

    pid_t pid() const { return pid_; }
    // Still running and still heard from.
    bool usable() const;
    // Writes one whole line; 0 or the errno of the failure.
    int write_line(const std::string& line);
    // Polls up to 500 ms for the exit, then 40 ms more, so its last words reach the log.
    void wait_for_exit();

    PendingTable& pending() { return *pending_; }
    std::string log_text() const { return log_->copy(); }

private:
    pid_t pid_;
    std::shared_ptr<ChildBox> child_;
    std::mutex stdin_mutex_;
    Fd stdin_;
    std::shared_ptr<PendingTable> pending_;
    std::shared_ptr<HostLog> log_;
    std::shared_ptr<std::atomic<bool>> output_ended_;
};

// One reply or event line of the host, already decoded.
void route_host_line(std::string_view line, PendingTable& pending, SinkRelay& relay);

}  // namespace plinthwick::agent
