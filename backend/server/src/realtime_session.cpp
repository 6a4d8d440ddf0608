#include "realtime_session.hpp"

#include "crypto.hpp"
#include "realtime_access.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

namespace plinthwick::backend {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

constexpr auto idle_limit = std::chrono::seconds(60);  // the client beats every 25 s
constexpr std::size_t outgoing_limit = 20000;          // a reader this far behind is dropped

std::string join_rejection(const TokenRejection& rejection) {
  if (rejection.expired) return "InvalidJWTExpiration: Token has expired";
  if (rejection.reason.find("signature") != std::string::npos) return "JwtSignatureError: " + rejection.reason;
  return "MalformedJWT: " + rejection.reason;
}

bool token_expired(const Caller& caller) {
  auto exp = caller.claims.find("exp");
  return exp != caller.claims.end() && exp->is_number() && exp->get<double>() <= static_cast<double>(unix_now());
}

Json system_message(const std::string& topic, const std::string& extension, const std::string& status,
                    const std::string& text) {
  return {{"channel", channel_name(topic)}, {"extension", extension}, {"message", text}, {"status", status}};
}

}  // namespace

RealtimeSession::RealtimeSession(std::shared_ptr<asio::io_context> io, websocket::stream<asio::ip::tcp::socket> socket,
                                 const Config& config, PgPool& pool, RealtimeHub& hub, WireVersion version,
                                 Caller socket_caller)
    : io_(std::move(io)), socket_(std::move(socket)), timer_(*io_), config_(config), pool_(pool), hub_(hub), version_(version),
      socket_caller_(std::move(socket_caller)), last_heard_(std::chrono::steady_clock::now()) {}

void RealtimeSession::start() {
  read_next();
  watch();
}

void RealtimeSession::post_message(const ChannelMessage& message) {
  // Weak: a session that has ended must not be kept alive by a message
  // posted to a context nobody runs any more.
  asio::post(*io_, [weak = weak_from_this(), message] {
    if (auto self = weak.lock()) self->queue(message);
  });
}

void RealtimeSession::read_next() {
  socket_.async_read(buffer_, [self = shared_from_this()](boost::beast::error_code error, std::size_t) {
    if (error) {
      self->shut_down();
      return;
    }
    self->on_frame(!self->socket_.got_text());
    self->read_next();
  });
}

void RealtimeSession::on_frame(bool binary) {
  last_heard_ = std::chrono::steady_clock::now();
  std::string data = boost::beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  auto message = binary ? decode_binary_frame(data) : decode_text_frame(data, version_);
  if (!message) {
    // No topic to answer on: the error goes to the socket's own topic.
    queue({nullptr, nullptr, "phoenix", "phx_reply",
           {{"status", "error"}, {"response", {{"reason", "malformed frame: " + message.error()}}}}, std::nullopt});
    return;
  }
  // Fields of the wrong JSON type surface as exceptions of the JSON library:
  // they end at this message, never at the socket or the server.
  try {
    handle(*message);
  } catch (const std::exception& error) {
    reply(*message, "error", {{"reason", std::string("malformed message: ") + error.what()}});
  }
}

void RealtimeSession::handle(const ChannelMessage& message) {
  if (message.topic == "phoenix" && message.event == "heartbeat") {
    reply(message, "ok", Json::object());
    return;
  }
  if (message.event == "phx_join") {
    join(message);
    return;
  }
  auto found = channels_.find(message.topic);
  if (found == channels_.end()) {
    if (message.event != "phx_leave") reply(message, "error", {{"reason", "unmatched topic"}});
    return;
  }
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

std::expected<std::vector<ChangeBinding>, std::string> RealtimeSession::read_bindings(const Json& requested) {
  std::vector<ChangeBinding> bindings;
  if (!requested.is_array()) return bindings;
  for (const auto& item : requested) {
    if (!item.is_object()) return std::unexpected("a postgres_changes binding is not an object");
    ChangeBinding binding;
    binding.id = next_binding_id_++;
    binding.event = item.value("event", "");
    binding.schema = item.value("schema", "");
    binding.table = item.value("table", "");
    if (binding.event != "*" && binding.event != "INSERT" && binding.event != "UPDATE" && binding.event != "DELETE") {
      return std::unexpected("event \"" + binding.event + "\" is not *, INSERT, UPDATE or DELETE");
    }
    if (binding.schema.empty()) return std::unexpected("a postgres_changes binding needs a schema");
    auto conditions = parse_change_filter(item.value("filter", ""));
    if (!conditions) return std::unexpected(conditions.error());
    binding.conditions = std::move(*conditions);
    auto lease = pool_.acquire();
    if (!lease) return std::unexpected(lease.error());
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

void RealtimeSession::join(const ChannelMessage& message) {
  const Json& config = message.payload.value("config", Json::object());
  Caller caller = socket_caller_;
  if (auto token = message.payload.find("access_token"); token != message.payload.end() && token->is_string()) {
    auto verified = verify_token(token->get<std::string>(), config_.jwt_secret);
    if (!verified) {
      reply(message, "error", {{"reason", join_rejection(verified.error())}});
      return;
    }
    caller = *verified;
  }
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
  member->set_caller(caller);
  if (member->is_private) {
    auto access = private_channel_access(pool_, caller, channel_name(message.topic));
    if (!access || !access->read) {
      reply(message, "error",
            {{"reason", "Unauthorized: You do not have permissions to read from this Channel topic: " +
                            channel_name(message.topic)}});
      return;
    }
    member->can_write = access->write;
  }
  auto bindings = read_bindings(config.value("postgres_changes", Json::array()));
  if (!bindings) {
    reply(message, "error", {{"reason", "Unable to subscribe to changes with given parameters: " + bindings.error()}});
    return;
  }
  member->bindings = std::move(*bindings);
  std::weak_ptr<RealtimeSession> weak = weak_from_this();
  member->send = [weak](const ChannelMessage& out) {
    if (auto self = weak.lock()) self->post_message(out);
  };
  Json echoed = Json::array();
  const Json& requested = config.value("postgres_changes", Json::array());
  for (std::size_t i = 0; i < member->bindings.size(); ++i) {
    Json binding = requested[i];
    binding["id"] = member->bindings[i].id;
    echoed.push_back(binding);
  }
  channels_[message.topic] = member;
  Json state = hub_.join(member);
  reply(message, "ok", {{"postgres_changes", echoed}});
  if (member->presence_enabled) queue({member->join_ref, nullptr, message.topic, "presence_state", state, std::nullopt});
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
    if (member.broadcast_ack) {
      reply(message, "error", {{"reason", "Unauthorized: You do not have permissions to write to this Channel topic: " +
                                              channel_name(member.topic)}});
    }
    return;
  }
  Caller caller = member.caller();
  ChannelMessage out{member.join_ref, nullptr, member.topic, "broadcast",
                     {{"type", "broadcast"}, {"event", message.payload.value("event", "")}},
                     message.binary_payload};
  if (!message.binary_payload) out.payload["payload"] = message.payload.value("payload", Json::object());
  out.payload["meta"] = broadcast_meta(caller);
  hub_.broadcast(member, out);
  if (member.broadcast_ack) reply(message, "ok", Json::object());
}

void RealtimeSession::on_presence(const std::shared_ptr<ChannelMember>& member, const ChannelMessage& message) {
  std::string event = message.payload.value("event", "");
  if (event == "track") {
    member->presence_enabled = true;
    hub_.track(member, message.payload.value("payload", Json::object()));
  } else if (event == "untrack") {
    hub_.untrack(member);
  } else {
    reply(message, "error", {{"reason", "presence event must be track or untrack"}});
    return;
  }
  reply(message, "ok", Json::object());
}

void RealtimeSession::on_access_token(const std::shared_ptr<ChannelMember>& member, const ChannelMessage& message) {
  auto verified = verify_token(message.payload.value("access_token", ""), config_.jwt_secret);
  if (!verified) {
    close_channel(member, verified.error().expired ? "Token has expired" : "Invalid token: " + verified.error().reason);
    return;
  }
  member->set_caller(*verified);
}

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
  if (closed_) return;
  if (outgoing_.size() >= outgoing_limit) {
    shut_down();
    return;
  }
  outgoing_.push_back(encode_frame(message, version_));
  if (!writing_) write_next();
}

void RealtimeSession::write_next() {
  if (outgoing_.empty() || closed_) {
    writing_ = false;
    return;
  }
  writing_ = true;
  socket_.binary(outgoing_.front().binary);
  socket_.async_write(asio::buffer(outgoing_.front().data),
                      [self = shared_from_this()](boost::beast::error_code error, std::size_t) {
                        self->outgoing_.pop_front();
                        if (error) {
                          self->shut_down();
                          return;
                        }
                        self->write_next();
                      });
}

// Every few seconds: close channels whose token has expired, and drop a
// socket that stopped sending heartbeats.
void RealtimeSession::watch() {
  timer_.expires_after(std::chrono::seconds(5));
  timer_.async_wait([self = shared_from_this()](boost::beast::error_code error) {
    if (error || self->closed_) return;
    if (std::chrono::steady_clock::now() - self->last_heard_ > idle_limit) {
      self->shut_down();
      return;
    }
    std::vector<std::shared_ptr<ChannelMember>> expired;
    for (const auto& [topic, member] : self->channels_) {
      if (token_expired(member->caller())) expired.push_back(member);
    }
    for (const auto& member : expired) self->close_channel(member, "Token has expired");
    self->watch();
  });
}

void RealtimeSession::shut_down() {
  if (closed_) return;
  closed_ = true;
  for (const auto& [topic, member] : channels_) hub_.leave(member);
  channels_.clear();
  timer_.cancel();
  boost::beast::error_code ignored;
  socket_.next_layer().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.next_layer().close(ignored);
}

}  // namespace plinthwick::backend
