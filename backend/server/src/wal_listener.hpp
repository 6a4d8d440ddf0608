#pragma once

#include "realtime_hub.hpp"
#include "realtime_relay.hpp"

#include <atomic>
#include <string>
#include <thread>

namespace plinthwick::backend {

// Reads committed row changes from logical decoding (wal2json) through a
// temporary replication slot of this process, so each server has its own
// consumer and the slot goes away with the connection. Runs on its own
// thread and reconnects after a failure. The relay's messages between the
// servers of the database come the same way.
class WalListener {
public:
    WalListener(std::string conninfo, RealtimeHub& hub, RealtimeRelay& relay)
        : conninfo_(std::move(conninfo)), hub_(hub), relay_(relay) {}
    ~WalListener() { stop(); }
    void start();
    // Ends the stream (which drops the temporary slot) and waits for the thread.
    void stop();

private:
    void run();
    std::expected<void, std::string> stream_once();

    std::string conninfo_;
    RealtimeHub& hub_;
    RealtimeRelay& relay_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    // Set once a stream has started: a later one follows a loss.
    bool streamed_before_ = false;
};

// One wal2json (format 2, with timestamps) message -> a change with its
// commit time; nullopt for BEGIN/COMMIT and messages of other kinds.
std::optional<RowChange> parse_wal2json_change(const Json& message);
// "2026-01-01 10:00:00.123456+00" -> "2026-01-01T10:00:00.123456Z"
std::string iso_timestamp(const std::string& postgres_timestamp);

}  // namespace plinthwick::backend
