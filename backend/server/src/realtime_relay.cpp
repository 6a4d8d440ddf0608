#include "realtime_relay.hpp"

#include "crypto.hpp"
#include "http_types.hpp"

#include <iostream>
#include <vector>

namespace plinthwick::backend {
namespace {

constexpr std::size_t batch_limit = 256;
// A batch the database refused this many times running is dropped: what
// it said is stale by then, and the presences are asked for again once
// the change streams are back.
constexpr int send_attempts = 3;

}  // namespace

RealtimeRelay::RealtimeRelay(std::string conninfo, RealtimeHub& hub)
    : conninfo_(std::move(conninfo)), hub_(hub), origin_(random_hex(8)) {
    hub_.relay_to([this](Json message) { send(std::move(message)); });
}

void RealtimeRelay::start() {
    thread_ = std::thread([this] { run(); });
}

void RealtimeRelay::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (!peers_.empty()) outgoing_.push_back({{"kind", "gone"}, {"origin", origin_}});
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

// What this server's members do is worth telling only while another server
// listens.
void RealtimeRelay::send(Json message) {
    std::lock_guard lock(mutex_);
    if (stopping_ || peers_.empty()) return;
    message["origin"] = origin_;
    outgoing_.push_back(std::move(message));
    wake_.notify_one();
}

void RealtimeRelay::stream_started() {
    std::lock_guard lock(mutex_);
    outgoing_.push_back({{"kind", "hello"}, {"origin", origin_}});
    wake_.notify_one();
}

Json RealtimeRelay::snapshot() const {
    return {{"kind", "presences"}, {"origin", origin_}, {"entries", hub_.own_presences()}};
}

// An unknown server is asked for its presences and told ours; one that says
// hello (its stream restarted) is told ours.
void RealtimeRelay::greet(const std::string& origin) {
    Json ours = snapshot();
    std::lock_guard lock(mutex_);
    bool known = peers_.contains(origin);
    peers_[origin] = std::chrono::steady_clock::now();
    if (!known) outgoing_.push_back({{"kind", "hello"}, {"origin", origin_}});
    outgoing_.push_back(std::move(ours));
    wake_.notify_one();
}

void RealtimeRelay::receive(std::string_view content) {
    Json message = parse_wire_json(content);
    if (!message.is_object()) return;
    std::string origin = message.value("origin", "");
    std::string kind = message.value("kind", "");
    if (origin.empty() || origin == origin_) return;
    if (kind == "gone") {
        {
            std::lock_guard lock(mutex_);
            peers_.erase(origin);
        }
        hub_.forget_origin(origin);
        return;
    }
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        known = peers_.contains(origin);
        if (known) peers_[origin] = std::chrono::steady_clock::now();
    }
    if (!known || kind == "hello") greet(origin);
    // A message of a shape this server does not know ends here, not the stream.
    try {
        if (kind == "broadcast") {
            hub_.relayed_broadcast(message);
        } else if (kind == "presence") {
            hub_.relayed_presence(origin, message);
        } else if (kind == "presences") {
            hub_.relayed_presences(origin, message.at("entries"));
        }
    } catch (const Json::exception& error) {
        std::cerr << "plinthwick-backend: realtime relay: a " << kind << " message was malformed: " << error.what()
                  << std::endl;
    }
}

// Another server not heard from for a while is gone, and while any other
// is known this one says it is still here.
void RealtimeRelay::tick() {
    std::vector<std::string> gone;
    {
        std::lock_guard lock(mutex_);
        auto now = std::chrono::steady_clock::now();
        for (auto peer = peers_.begin(); peer != peers_.end();) {
            if (now - peer->second < gone_after) {
                ++peer;
                continue;
            }
            gone.push_back(peer->first);
            peer = peers_.erase(peer);
        }
        if (!peers_.empty()) outgoing_.push_back({{"kind", "beat"}, {"origin", origin_}});
    }
    for (const auto& origin : gone) hub_.forget_origin(origin);
}

// One transaction per batch: its commit makes every message of it readable
// by the other servers' streams at once.
std::expected<void, std::string> RealtimeRelay::flush(std::deque<Json>& batch) {
    if (!connection_ || !connection_->healthy()) {
        auto opened = PgConnection::open(conninfo_);
        if (!opened) return std::unexpected(opened.error());
        connection_ = std::move(*opened);
    }
    Json texts = Json::array();
    for (const auto& message : batch) texts.push_back(wire_text(message));
    auto sent =
        connection_->exec({"SELECT count(pg_logical_emit_message(true, $1, message)) "
                           "FROM jsonb_array_elements_text($2::jsonb) AS message",
                           {std::string(prefix), wire_text(texts)}});
    if (!sent) {
        connection_.reset();
        return std::unexpected(sent.error().message);
    }
    return {};
}

void RealtimeRelay::run() {
    std::deque<Json> batch;
    int failures = 0;
    auto next_tick = std::chrono::steady_clock::now() + beat_every;
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            // After a failure the batch waits for the next tick.
            wake_.wait_until(lock, next_tick, [&] { return stopping_ || (failures == 0 && !outgoing_.empty()); });
            stopping = stopping_;
            while (!outgoing_.empty() && batch.size() < batch_limit) {
                batch.push_back(std::move(outgoing_.front()));
                outgoing_.pop_front();
            }
        }
        if (std::chrono::steady_clock::now() >= next_tick) {
            tick();
            next_tick = std::chrono::steady_clock::now() + beat_every;
        }
        if (!batch.empty()) {
            auto sent = flush(batch);
            if (sent || ++failures >= send_attempts) {
                if (!sent) std::cerr << "plinthwick-backend: realtime relay: " << sent.error() << std::endl;
                batch.clear();
                failures = 0;
            }
        }
        if (stopping) return;
    }
}

}  // namespace plinthwick::backend
