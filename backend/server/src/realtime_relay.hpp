#pragma once

#include "pg.hpp"
#include "realtime_hub.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace plinthwick::backend {

// Carries broadcast and presence between the servers of one database, as a
// team runs them behind a load balancer. What this server's members send is
// written as logical-decoding messages (`pg_logical_emit_message`), which
// every server's change stream reads back and hands to `receive`.
//
// A server learns of the others from what they send: on each start of its
// change stream it says hello, and whoever hears an unknown server answers
// with all of its presences. While it knows of another server it beats
// every few seconds, and a server not heard for a while is taken as gone
// (killed, cut off): its presences leave. Alone, it writes only its hellos.
class RealtimeRelay {
public:
    static constexpr std::string_view prefix = "plinthwick_realtime";
    static constexpr auto beat_every = std::chrono::seconds(2);
    static constexpr auto gone_after = std::chrono::seconds(10);

    RealtimeRelay(std::string conninfo, RealtimeHub& hub);
    ~RealtimeRelay() { stop(); }
    void start();
    // Tells the other servers this one is going, then ends the thread.
    void stop();

    // The change stream (re)started: what the others sent meanwhile is lost,
    // so they are asked for their presences again.
    void stream_started();
    // A message of `prefix` read from the change stream.
    void receive(std::string_view content);

private:
    void send(Json message);
    void run();
    void tick();
    std::expected<void, std::string> flush(std::deque<Json>& batch);
    void greet(const std::string& origin);
    Json snapshot() const;

    std::string conninfo_;
    RealtimeHub& hub_;
    const std::string origin_;
    std::unique_ptr<PgConnection> connection_;  // the sending thread's own

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Json> outgoing_;
    // The other servers heard from, and when last.
    std::map<std::string, std::chrono::steady_clock::time_point> peers_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace plinthwick::backend
