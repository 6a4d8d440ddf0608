#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "agent/pi_host.hpp"
#include "agent/reply_channel.hpp"
#include "common/event_sink.hpp"
#include "env/child_process.hpp"
#include "env/places.hpp"

namespace plinthwick::agent {

// The local kind serves the user's own work; the remote kind, with a cleared
// environment, serves work done on this computer for other members.
enum class HostKind { local, remote };

// The agent host client the shell keeps for the whole run: one slot per host
// kind, the request counter both kinds share, and which sessions ran remotely.
class PiState {
public:
    PiState(env::Places places, EventSink& sink);
    // Stops both hosts; the spawn thread's end then takes down anything left.
    ~PiState();
    PiState(const PiState&) = delete;
    PiState& operator=(const PiState&) = delete;

    // Writes the request (an object) to the host of that kind, starting it if
    // needed; the receiver yields its reply.
    std::expected<ReplyChannel::Receiver, std::string> send_rpc_to(Json payload, HostKind kind);
    // send_rpc_to, then blocks until the reply (no time-out: the reply, the
    // host's exit or stop_host ends it). Command bodies call these from the
    // blocking pool.
    Reply rpc_async_to(Json payload, HostKind kind);
    Reply rpc_async(Json payload) { return rpc_async_to(std::move(payload), HostKind::local); }

    // Both hosts, waiting for each slot; requests in flight fail with the
    // connection-lost text and the next request starts a fresh host.
    void stop_host();
    // On quit: kills every host's process group, also when its slot is busy
    // (a busy host left running would outlive the application), and starts
    // no host afterwards.
    void quit_hosts();

    void track_session(const std::string& session_key, bool remote);
    HostKind kind_for_session(const std::string& session_key);

    const env::Places& places() const { return places_; }

private:
    struct Slot {
        std::mutex mutex;
        std::unique_ptr<PiHost> host;
        // The host's process-group id, readable without the slot lock.
        std::atomic<pid_t> group{0};
    };

    Slot& slot(HostKind kind) { return kind == HostKind::local ? local_ : remote_; }
    std::expected<std::unique_ptr<PiHost>, std::string> start_host(HostKind kind);
    static void drop_host(Slot& slot);

    env::Places places_;
    std::shared_ptr<SinkRelay> relay_;
    std::atomic<std::uint64_t> next_request_{1};
    std::atomic<bool> quitting_{false};
    std::mutex sessions_mutex_;
    std::set<std::string> remote_sessions_;
    // Hosts are started on this long-lived thread: their parent-death signal
    // follows the thread that forked them.
    env::SpawnThread spawner_;
    Slot local_;
    Slot remote_;
};

// The request as written to the host: compact JSON, keys in byte order at
// every level, one "\n".
std::string request_line(const Json& payload);

// The first host script that exists, and the folder it runs in.
struct HostScript {
    std::filesystem::path script;
    std::filesystem::path working_dir;
};
std::optional<HostScript> find_host_script(const env::Places& places);

}  // namespace plinthwick::agent
