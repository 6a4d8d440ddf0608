/*
 * Passes JSON requests to agent host processes and hands back their replies, with one slot per
 * host kind. A request locks its slot, starts a host if none is usable, registers a reply channel
 * in the host's pending table and only then writes its line; the caller waits for the reply with
 * no slot lock held. A failed write drops the host, so the next request starts another. Quitting
 * must not wait for a busy slot, so there it relies on the atomic quit flag and group id.
 */
#include "agent/pi_state.hpp"

#include <signal.h>

#include <chrono>
#include <thread>

#include "agent/host_environment.hpp"
#include "agent/orphan_reaper.hpp"
#include "env/node_config.hpp"

namespace plinthwick::agent {

namespace fs = std::filesystem;

namespace {

constexpr const char* host_unavailable = "Motore degli agenti non disponibile";
constexpr const char* connection_lost = "Connessione agli agenti interrotta";

// With an error_code, a path that cannot be examined counts as no file instead of throwing.
bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool has_package_json(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / "package.json", error);
}

}  // namespace

// Bytes that are not UTF-8 become U+FFFD instead of making dump throw. Line breaks inside strings
// are escaped, so the final newline is the only raw one and a request stays one line.
std::string request_line(const Json& payload) {
    return payload.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<HostScript> find_host_script(const env::Places& places) {
    std::vector<fs::path> candidates;
    if (places.resource_dir) {
        candidates.push_back(*places.resource_dir / "runtime/pi-app/pi-host/rpc.mjs");
        candidates.push_back(*places.resource_dir / "_up_/runtime/pi-app/pi-host/rpc.mjs");
    }
    candidates.push_back(places.repo_root / "pi-host/rpc.mjs");
    candidates.push_back(places.repo_root / "agent-host/rpc.mjs");
    for (const auto& script : candidates) {
        if (!is_file(script)) continue;
        fs::path grandparent = script.parent_path().parent_path();
        if (has_package_json(grandparent)) return HostScript{script, grandparent};
        if (has_package_json(places.repo_root)) return HostScript{script, places.repo_root};
        return HostScript{script, places.home};
    }
    return std::nullopt;
}

PiState::PiState(env::Places places, EventSink& sink)
    : places_(std::move(places)), relay_(std::make_shared<SinkRelay>(sink)) {}

// Detaching comes after the hosts are stopped and silences a reader thread that is still
// finishing.
PiState::~PiState() {
    stop_host();
    relay_->detach();
}

std::expected<std::unique_ptr<PiHost>, std::string> PiState::start_host(HostKind kind) {
    auto node = env::resolve_node_binary(places_);
    if (!node) return std::unexpected(node.error());
    auto script = find_host_script(places_);
    if (!script) {
        return std::unexpected(std::string{"Il motore degli agenti non \u00e8 incluso in questa installazione."});
    }
    env::SpawnOptions options;
    options.argv = {node->path.string(), script->script.string()};
    options.cwd = script->working_dir;
    options.in = env::Stdio::socket;
    options.out = env::Stdio::pipe;
    options.err = env::Stdio::pipe;
    options.new_process_group = true;
    options.die_with_parent = true;
    auto inherited = current_environment();
    options.environment = kind == HostKind::local ? local_host_environment(inherited, node->path, places_)
                                                  : remote_host_environment(inherited, node->path);
    auto child = spawner_.spawn(options);
    if (!child) return std::unexpected("Impossibile avviare gli agenti: " + child.error());
    if (!child->in.valid() || !child->out.valid() || !child->err.valid()) {
        env::kill_child_tree(*child);
        return std::unexpected(std::string{host_unavailable});
    }
    // The pid is read here because the next line moves the child away.
    record_launched_host(places_, child->pid());
    return std::make_unique<PiHost>(std::move(*child), relay_);
}

void PiState::drop_host(Slot& slot) {
    // Cleared before the host is destroyed: a quit that reads the id from here on finds 0 and
    // signals nothing, rather than a number the system may have reused.
    slot.group.store(0);
    slot.host.reset();
}

std::expected<ReplyChannel::Receiver, std::string> PiState::send_rpc_to(Json payload, HostKind kind) {
    if (!payload.is_object()) return std::unexpected(std::string{"Richiesta agli agenti non valida"});
    Slot& target = slot(kind);
    std::unique_lock lock(target.mutex);
    if (target.host && !target.host->usable()) drop_host(target);
    if (!target.host) {
        if (quitting_.load()) return std::unexpected(std::string{host_unavailable});
        auto started = start_host(kind);
        if (!started) return std::unexpected(started.error());
        target.host = std::move(*started);
        // Published before the second quit check, while quit_hosts sets its flag before reading
        // the id. So either the quit sees this group or the check below sees the flag.
        target.group.store(target.host->pid());
        // A quit that found this slot busy while the host was starting.
        if (quitting_.load()) {
            drop_host(target);
            return std::unexpected(std::string{host_unavailable});
        }
    }
    lock.unlock();

    std::string id = "req-" + std::to_string(next_request_.fetch_add(1));
    // Replaces an id the caller may have set. The first request carries "req-1", and both kinds
    // draw from the same counter.
    payload["id"] = id;
    auto [sender, receiver] = ReplyChannel::open();

    lock.lock();
    // The slot was unlocked for a moment, so stop_host or another request's failed write may have
    // emptied it.
    if (!target.host) return std::unexpected(std::string{host_unavailable});
    // Registered before the write, since the reply could otherwise arrive before its entry exists.
    if (auto added = target.host->pending().add(id, std::move(sender)); !added) {
        return std::unexpected(added.error());
    }
    int error = target.host->write_line(request_line(payload));
    if (error == 0) return receiver;

    // The order matters: the log is read after the host's last words had time to reach it, and
    // before drop_host destroys it.
    target.host->pending().forget(id);
    target.host->wait_for_exit();
    std::string text = explain_host_io(error, target.host->log_text());
    drop_host(target);
    return std::unexpected(text);
}

Reply PiState::rpc_async_to(Json payload, HostKind kind) {
    auto receiver = send_rpc_to(std::move(payload), kind);
    if (!receiver) return std::unexpected(receiver.error());
    auto reply = receiver->wait();
    // Nothing was sent before the channel closed. An error the host did send is returned by the
    // last line instead.
    if (!reply) return std::unexpected(std::string{connection_lost});
    return *reply;
}

void PiState::stop_host() {
    for (Slot* target : {&local_, &remote_}) {
        std::lock_guard lock(target->mutex);
        drop_host(*target);
    }
}

void PiState::quit_hosts() {
    quitting_.store(true);
    for (Slot* target : {&local_, &remote_}) {
        std::unique_lock lock(target->mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            drop_host(*target);
            continue;
        }
        // The host stays unreaped while it sits in its slot, so its group id
        // still names only its own processes.
        // SIGTERM first, so the host ends its tools' own groups on its way out.
        if (pid_t group = target->group.load(); group > 0) {
            ::killpg(group, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::killpg(group, SIGKILL);
        }
    }
}

void PiState::track_session(const std::string& session_key, bool remote) {
    std::lock_guard lock(sessions_mutex_);
    if (remote) {
        remote_sessions_.insert(session_key);
    } else {
        remote_sessions_.erase(session_key);
    }
}

// A session that was never tracked counts as local.
HostKind PiState::kind_for_session(const std::string& session_key) {
    std::lock_guard lock(sessions_mutex_);
    return remote_sessions_.contains(session_key) ? HostKind::remote : HostKind::local;
}

}  // namespace plinthwick::agent
