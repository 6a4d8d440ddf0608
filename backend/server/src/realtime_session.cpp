/*
 * Runs one client socket from its first read to its close. Each frame is decoded and handled at
 * once or, for a join, checked against the database on a worker, with reading paused until the
 * result is back on the strand. Answers and channel frames share one outgoing queue, which
 * `write_next` empties into the socket as room allows and `fall_behind` thins when the client is
 * slow. The queue, the channel map and the closed flag have no lock, because they are touched on
 * the strand alone. Pending handlers keep the session alive, and `shut_down` brings them to an
 * end.
 */
#include "realtime_session.hpp"

#include "crypto.hpp"
#include "realtime_access.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <algorithm>

namespace plinthwick::backend {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

constexpr auto idle_limit = std::chrono::seconds(60);  // the client beats every 25 s

// Expiry is tested first; the rest is sorted by the wording of the reason. A token with an
// unserved role, for instance, has no "signature" in its reason and gives "MalformedJWT: JWT role
// is not one the API serves".
std::string join_rejection(const TokenRejection& rejection) {
    if (rejection.expired) return "InvalidJWTExpiration: Token has expired";
    if (rejection.reason.find("signature") != std::string::npos) return "JwtSignatureError: " + rejection.reason;
    return "MalformedJWT: " + rejection.reason;
}

// An `exp` equal to the current second already counts as expired: at 1000, a claim of 1000 is over
// and one of 1001 is not. A claim that is absent or not a number does not expire here.
bool token_expired(const Caller& caller) {
    auto exp = caller.claims.find("exp");
    return exp != caller.claims.end() && exp->is_number() && exp->get<double>() <= static_cast<double>(unix_now());
}

}  // namespace

RealtimeSession::RealtimeSession(WebSocket socket, std::unique_ptr<ConnectionRegistry::Entry> entry,
                                 asio::thread_pool& workers, const Config& config, PgPool& pool, RealtimeHub& hub,
                                 WireVersion version, Caller socket_caller)
    : socket_(std::move(socket)),
      entry_(std::move(entry)),
      workers_(workers),
      timer_(socket_.get_executor()),
      config_(config),
      pool_(pool),
      hub_(hub),
      version_(version),
      socket_caller_(std::move(socket_caller)),
      last_heard_(std::chrono::steady_clock::now()) {}

// A shared_ptr must own the session already, since `weak_from_this` and `shared_from_this` depend
// on it; the constructor could not do this work.
void RealtimeSession::start() {
    // The entry belongs to the session, so a strong pointer in its callback would be a cycle that
    // keeps both alive. The post moves the stop onto the strand.
    entry_->on_stop([weak = weak_from_this()] {
        if (auto self = weak.lock()) asio::post(self->socket_.get_executor(), [self] { self->stop(); });
    });
    read_next();
    watch();
}

void RealtimeSession::post_frame(SharedFrame frame) {
    // Weak: a session that has ended must not be kept alive by a frame
    // posted to it.
    asio::post(socket_.get_executor(), [weak = weak_from_this(), frame = std::move(frame)]() mutable {
        if (auto self = weak.lock()) self->enqueue({std::move(frame), true});
    });
}

// One read is pending at a time: the next starts only when `on_frame` allows it, or from the join
// once that is done. An error, including the client's own close, ends the session.
void RealtimeSession::read_next() {
    socket_.async_read(buffer_, [self = shared_from_this()](boost::beast::error_code error, std::size_t) {
        if (error) {
            self->shut_down();
            return;
        }
        if (self->on_frame(!self->socket_.got_text())) self->read_next();
    });
}

bool RealtimeSession::on_frame(bool binary) {
    last_heard_ = std::chrono::steady_clock::now();
    std::string data = boost::beast::buffers_to_string(buffer_.data());
    // `async_read` appends to the buffer, so what is left here would become the start of the next
    // message.
    buffer_.consume(buffer_.size());
    auto message = binary ? decode_binary_frame(data) : decode_text_frame(data, version_);
    if (!message) {
        // No topic to answer on: the error goes to the socket's own topic.
        queue({nullptr,
               nullptr,
               "phoenix",
               "phx_reply",
               {{"status", "error"}, {"response", {{"reason", "malformed frame: " + message.error()}}}},
               std::nullopt});
        return true;
    }
    if (message->event == "phx_join") {
        plan_join_then_read(*message);
        // The join starts the next read itself; true here would put two reads on the socket at
        // once.
        return false;
    }
    // Fields of the wrong JSON type surface as exceptions of the JSON library:
    // they end at this message, never at the socket or the server.
    try {
        handle(*message);
    } catch (const std::exception& error) {
        reply(*message, "error", {{"reason", std::string("malformed message: ") + error.what()}});
    }
    return true;
}

// The database checks of a join block, so they run on a worker; the frames
// after the join wait until it is done, which keeps their order.
void RealtimeSession::plan_join_then_read(const ChannelMessage& message) {
    asio::post(workers_, [self = shared_from_this(), message] {
        std::expected<JoinPlan, std::string> plan = std::unexpected(std::string());
        try {
            plan = self->plan_join(message);
        } catch (const std::exception& error) {
            plan = std::unexpected(std::string("malformed message: ") + error.what());
        }
        asio::post(self->socket_.get_executor(), [self, message, plan = std::move(plan)]() mutable {
            // The socket may have closed while the worker ran. Joining now would put a member into
            // the hub after `shut_down` had taken this session's members out.
            if (self->closed_) return;
            try {
                if (plan)
                    self->join(message, std::move(*plan));
                else
                    self->reply(message, "error", {{"reason", plan.error()}});
            } catch (const std::exception& error) {
                self->reply(message, "error", {{"reason", std::string("malformed message: ") + error.what()}});
            }
            self->read_next();
        });
    });
}

void RealtimeSession::handle(const ChannelMessage& message) {
    if (message.topic == "phoenix" && message.event == "heartbeat") {
        reply(message, "ok", Json::object());
        return;
    }
    auto found = channels_.find(message.topic);
    if (found == channels_.end()) {
        // Leaving a topic that was never joined, or was already left, gets no answer; other events
        // get the error.
        if (message.event != "phx_leave") reply(message, "error", {{"reason", "unmatched topic"}});
        return;
    }
    // A copy of the pointer, because `leave` and `close_channel` erase the map's entry while the
    // member is still in use.
    auto member = found->second;
    if (message.event == "phx_leave") {
        leave(message.topic);
        reply(message, "ok", Json::object());
    } else if (message.event == "broadcast") {
        on_broadcast(*member, message);
    } else if (message.event == "presence") {
        on_presence(member, message);
    } else if (message.event == "access_token") {
        on_access_token(member, message);
    } else {
        reply(message, "error", {{"reason", "unknown event " + message.event}});
    }
}

// Reads all bindings or fails at the first bad one, so the result lines up index by index with the
// request, as `join` relies on. What is not an array counts as no bindings. Each binding costs a
// blocking query, so this belongs on a worker.
std::expected<std::vector<ChangeBinding>, std::string> RealtimeSession::read_bindings(const Json& requested) const {
    std::vector<ChangeBinding> bindings;
    if (!requested.is_array()) return bindings;
    for (const auto& item : requested) {
        if (!item.is_object()) return std::unexpected("a postgres_changes binding is not an object");
        ChangeBinding binding;
        binding.event = item.value("event", "");
        binding.schema = item.value("schema", "");
        binding.table = item.value("table", "");
        if (binding.event != "*" && binding.event != "INSERT" && binding.event != "UPDATE" &&
            binding.event != "DELETE") {
            return std::unexpected("event \"" + binding.event + "\" is not *, INSERT, UPDATE or DELETE");
        }
        if (binding.schema.empty()) return std::unexpected("a postgres_changes binding needs a schema");
        auto conditions = parse_change_filter(item.value("filter", ""));
        if (!conditions) return std::unexpected(conditions.error());
        binding.conditions = std::move(*conditions);
        auto lease = pool_.acquire();
        if (!lease) return std::unexpected(lease.error());
        // An empty table or "*" passes if the schema has at least one published table; a named
        // table must be published itself.
        auto published = (*lease)->exec(
            {"SELECT 1 FROM pg_publication_tables WHERE pubname = 'supabase_realtime' AND schemaname = $1 "
             "AND ($2 IN ('', '*') OR tablename = $2) LIMIT 1",
             {binding.schema, binding.table}});
        if (!published) return std::unexpected(published.error().message);
        if (published->rows() == 0) {
            return std::unexpected("Realtime is not enabled for " + binding.schema + "." +
                                   (binding.table.empty() ? "*" : binding.table));
        }
        bindings.push_back(std::move(binding));
    }
    return bindings;
}

// Runs on a worker, so it reads only members fixed at construction, besides using the pool, and
// changes nothing in the session. The first failure ends it, in the order token, channel access,
// bindings.
std::expected<RealtimeSession::JoinPlan, std::string> RealtimeSession::plan_join(const ChannelMessage& message) const {
    const Json& config = message.payload.value("config", Json::object());
    JoinPlan plan{socket_caller_, true, {}};
    if (auto token = message.payload.find("access_token"); token != message.payload.end() && token->is_string()) {
        auto verified = verify_token(token->get<std::string>(), config_.jwt_secret);
        if (!verified) return std::unexpected(join_rejection(verified.error()));
        plan.caller = *verified;
    }
    if (config.value("private", false)) {
        auto access = private_channel_access(pool_, plan.caller, channel_name(message.topic));
        if (!access || !access->read) {
            return std::unexpected("Unauthorized: You do not have permissions to read from this Channel topic: " +
                                   channel_name(message.topic));
        }
        plan.can_write = access->write;
    }
    auto bindings = read_bindings(config.value("postgres_changes", Json::array()));
    if (!bindings) return std::unexpected("Unable to subscribe to changes with given parameters: " + bindings.error());
    plan.bindings = std::move(*bindings);
    return plan;
}

void RealtimeSession::join(const ChannelMessage& message, JoinPlan plan) {
    const Json& config = message.payload.value("config", Json::object());
    if (channels_.contains(message.topic)) leave(message.topic);  // a rejoin replaces the old channel
    auto member = std::make_shared<ChannelMember>();
    member->topic = message.topic;
    member->join_ref = message.join_ref.is_null() ? message.ref : message.join_ref;
    const Json& broadcast = config.value("broadcast", Json::object());
    member->broadcast_self = broadcast.value("self", false);
    member->broadcast_ack = broadcast.value("ack", false);
    const Json& presence = config.value("presence", Json::object());
    member->presence_enabled = presence.value("enabled", false);
    member->presence_key = presence.value("key", "");
    if (member->presence_key.empty()) member->presence_key = random_uuid();
    member->is_private = config.value("private", false);
    member->can_write = plan.can_write;
    member->set_caller(plan.caller);
    member->bindings = std::move(plan.bindings);
    // Ids run on across the socket's joins: two bindings get 1000 and 1001, and a later join
    // starts at 1002. A rejoin therefore does not reuse the ids of the channel it replaced.
    for (auto& binding : member->bindings) binding.id = next_binding_id_++;
    member->version = version_;
    std::weak_ptr<RealtimeSession> weak = weak_from_this();
    // A strong pointer would make a cycle, as the session holds the member through `channels_`.
    member->send_frame = [weak](SharedFrame frame) {
        if (auto self = weak.lock()) self->post_frame(std::move(frame));
    };
    Json echoed = Json::array();
    const Json& requested = config.value("postgres_changes", Json::array());
    for (std::size_t i = 0; i < member->bindings.size(); ++i) {
        Json binding = requested[i];
        binding["id"] = member->bindings[i].id;
        echoed.push_back(binding);
    }
    channels_[message.topic] = member;
    // Frames sent through the member from here on are posted to the strand, and so queue behind
    // the replies below.
    Json state = hub_.join(member);
    reply(message, "ok", {{"postgres_changes", echoed}});
    if (member->presence_enabled)
        queue({member->join_ref, nullptr, message.topic, "presence_state", state, std::nullopt});
    if (!member->bindings.empty()) {
        queue({member->join_ref, nullptr, message.topic, "system",
               system_message(message.topic, "postgres_changes", "ok", "Subscribed to PostgreSQL"), std::nullopt});
    }
}

void RealtimeSession::leave(const std::string& topic) {
    auto found = channels_.find(topic);
    if (found == channels_.end()) return;
    hub_.leave(found->second);
    channels_.erase(found);
}

// Senders are not trusted: what a receiver learns of the sender comes from
// the sender's verified token, never from the message.
void RealtimeSession::on_broadcast(ChannelMember& member, const ChannelMessage& message) {
    if (member.is_private && !member.can_write) {
        // A refused broadcast is answered only if the channel asked for acks; otherwise it is
        // dropped silently.
        if (member.broadcast_ack) {
            reply(message, "error",
                  {{"reason", "Unauthorized: You do not have permissions to write to this Channel topic: " +
                                  channel_name(member.topic)}});
        }
        return;
    }
    Caller caller = member.caller();
    ChannelMessage out{member.join_ref,
                       nullptr,
                       member.topic,
                       "broadcast",
                       {{"type", "broadcast"}, {"event", message.payload.value("event", "")}},
                       message.binary_payload};
    // A binary payload is forwarded as it came; a JSON one is stamped with the sender. Both carry
    // `meta`, built from the caller.
    if (!message.binary_payload)
        out.payload["payload"] = stamp_broadcast_sender(message.payload.value("payload", Json::object()), caller);
    out.payload["meta"] = broadcast_meta(caller);
    hub_.broadcast(member, out);
    if (member.broadcast_ack) reply(message, "ok", Json::object());
}

void RealtimeSession::on_presence(const std::shared_ptr<ChannelMember>& member, const ChannelMessage& message) {
    std::string event = message.payload.value("event", "");
    if (event == "track") {
        // Tracking turns presence on even if the join left it off, so `fall_behind` will then
        // include this channel's presence state.
        member->presence_enabled = true;
        hub_.track(member, stamp_sender(message.payload.value("payload", Json::object()), member->caller(), "user_id"));
    } else if (event == "untrack") {
        hub_.untrack(member);
    } else {
        reply(message, "error", {{"reason", "presence event must be track or untrack"}});
        return;
    }
    reply(message, "ok", Json::object());
}

// Replaces the caller of this channel only: other channels keep theirs, and later joins without a
// token still use the socket's. Success gets no reply; a rejected token closes the channel.
void RealtimeSession::on_access_token(const std::shared_ptr<ChannelMember>& member, const ChannelMessage& message) {
    auto verified = verify_token(message.payload.value("access_token", ""), config_.jwt_secret);
    if (!verified) {
        close_channel(member,
                      verified.error().expired ? "Token has expired" : "Invalid token: " + verified.error().reason);
        return;
    }
    member->set_caller(*verified);
}

// The reason goes out before `phx_close`, and `leave` comes last. If a `queue` call shuts the
// session down, the channels are already gone and `leave` finds nothing.
void RealtimeSession::close_channel(const std::shared_ptr<ChannelMember>& member, const std::string& reason) {
    queue({member->join_ref, nullptr, member->topic, "system", system_message(member->topic, "system", "error", reason),
           std::nullopt});
    queue({member->join_ref, member->join_ref, member->topic, "phx_close", Json::object(), std::nullopt});
    leave(member->topic);
}

void RealtimeSession::reply(const ChannelMessage& to, const std::string& status, const Json& response) {
    Json join_ref = to.join_ref;
    if (auto found = channels_.find(to.topic); found != channels_.end() && join_ref.is_null()) {
        join_ref = found->second->join_ref;
    }
    queue({join_ref, to.ref, to.topic, "phx_reply", {{"status", status}, {"response", response}}, std::nullopt});
}

void RealtimeSession::queue(const ChannelMessage& message) {
    enqueue({std::make_shared<const EncodedFrame>(encode_frame(message, version_)), false});
}

// Take a limit of 100 and a queue of 60 replies and 40 stream frames. `fall_behind` keeps the
// replies and adds up to two frames per channel: three channels with presence make 66, and the new
// frame is the 67th. Were the replies alone 100, the session would shut down.
void RealtimeSession::enqueue(Outgoing outgoing) {
    if (closed_) return;
    auto limit = static_cast<std::size_t>(config_.realtime_queue_limit);
    if (outgoing_.size() >= limit) fall_behind();
    // Only replies are left and the client still reads none of them.
    if (outgoing_.size() >= limit) return shut_down();
    outgoing_.push_back(std::move(outgoing));
    // While a wait for room is pending, its handler resumes the writing; a call from here could
    // register a second wait.
    if (!waiting_for_room_) write_next();
}

// The client reads more slowly than its channels speak. Nothing is dropped
// unannounced: the stream frames not yet sent give way to a notice on each
// channel (row changes: reload what it shows) and, where presence is on,
// the presence state afresh; replies stay. A later fall replaces these
// notices in turn, so a client that never catches up holds little.
void RealtimeSession::fall_behind() {
    // `remove_if` keeps the order of the replies that stay. Frames already handed to the socket's
    // write buffer are out of reach.
    outgoing_.erase(
        std::remove_if(outgoing_.begin(), outgoing_.end(), [](const Outgoing& item) { return item.from_stream; }),
        outgoing_.end());
    for (const auto& [topic, member] : channels_) {
        bool changes = !member->bindings.empty();
        std::string text = changes ? "This socket read too slowly and changes were dropped: reload"
                                   : "This socket read too slowly and broadcasts were dropped";
        ChannelMessage notice{member->join_ref,
                              nullptr,
                              topic,
                              "system",
                              system_message(topic, changes ? "postgres_changes" : "broadcast", "error", text),
                              std::nullopt};
        // Pushed directly, since `enqueue` could call this method again; the true lets a later
        // fall remove the notice.
        outgoing_.push_back({std::make_shared<const EncodedFrame>(encode_frame(notice, version_)), true});
        if (member->presence_enabled) {
            ChannelMessage state{member->join_ref, nullptr, topic, "presence_state", hub_.presence_state(*member),
                                 std::nullopt};
            outgoing_.push_back({std::make_shared<const EncodedFrame>(encode_frame(state, version_)), true});
        }
    }
}

// Queued frames go into the socket's write buffer while it has room and
// leave together; the rest wait until the client has read some.
void RealtimeSession::write_next() {
    CoalescingStream& out = socket_.next_layer();
    while (!outgoing_.empty() && !closed_ && socket_.is_open() && out.has_room()) {
        SharedFrame frame = std::move(outgoing_.front().frame);
        out.take_frame(frame, frame->data, frame->binary);
        outgoing_.pop_front();
    }
    out.flush();
    if (outgoing_.empty() || closed_ || !socket_.is_open()) return;
    // Set before the wait so that `enqueue` just appends meanwhile; the handler clears it and goes
    // on with the queue.
    waiting_for_room_ = true;
    out.when_room([self = shared_from_this()](boost::beast::error_code error) {
        self->waiting_for_room_ = false;
        if (error) return self->shut_down();
        self->write_next();
    });
}

// Every few seconds: close channels whose token has expired, and drop a
// socket that stopped sending heartbeats.
void RealtimeSession::watch() {
    timer_.expires_after(std::chrono::seconds(5));
    timer_.async_wait([self = shared_from_this()](boost::beast::error_code error) {
        // Cancelling gives an error, but a timer that had already fired does not; `closed_`
        // catches that case.
        if (error || self->closed_) return;
        if (std::chrono::steady_clock::now() - self->last_heard_ > idle_limit) {
            self->shut_down();
            return;
        }
        // Collected first, because `close_channel` erases from `channels_` and would break the
        // loop over it.
        std::vector<std::shared_ptr<ChannelMember>> expired;
        for (const auto& [topic, member] : self->channels_) {
            if (token_expired(member->caller())) expired.push_back(member);
        }
        for (const auto& member : expired) self->close_channel(member, "Token has expired");
        self->watch();
    });
}

// The server is stopping: say so to the client, then close.
void RealtimeSession::stop() {
    if (closed_) return;
    socket_.async_close(websocket::close_code::going_away,
                        [self = shared_from_this()](boost::beast::error_code) { self->shut_down(); });
}

// Several ending paths can meet here, so repeated calls return at once. Leaving the hub takes the
// members out of their channels; cancelling the timer and closing the socket end the pending
// handlers, which then release their hold on the session. Queued frames not yet written are lost.
void RealtimeSession::shut_down() {
    if (closed_) return;
    closed_ = true;
    for (const auto& [topic, member] : channels_) hub_.leave(member);
    channels_.clear();
    timer_.cancel();
    boost::beast::error_code ignored;
    auto& tcp = socket_.next_layer().next_layer();
    tcp.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    tcp.close();
}

}  // namespace plinthwick::backend
