#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace plinthwick::agent {

// The tail of what a host wrote on its standard error: at most 16384 bytes,
// never cut inside a UTF-8 character.
class HostLog {
public:
    static constexpr std::size_t limit = 16384;

    void push(std::string_view line);
    std::string copy() const;

    // The host's standard error has ended: nothing more will be pushed.
    void close();
    // Gives the stderr reader up to `limit` to finish, so a crash's last
    // words are in the log before the waiting requests are told.
    void wait_closed(std::chrono::milliseconds limit) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable closed_changed_;
    bool closed_ = false;
    std::string text_;
};

// The last 8 lines that say something: stack frames, the runtime banner,
// carets and "throw" lines are dropped.
std::string summarize_host_log(std::string_view log);

// For every request still waiting when the host's output ended.
std::string connection_lost_message(std::string_view log);

// For a request whose line could not be written to the host.
std::string explain_host_io(int error_number, std::string_view log);

}  // namespace plinthwick::agent
