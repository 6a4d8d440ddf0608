#pragma once

#include "config.hpp"
#include "pg.hpp"
#include "realtime_hub.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <memory>

namespace plinthwick::backend {

// One client socket. Everything touching the socket runs on this session's
// own io_context; other threads hand messages over through `post_message`.
class RealtimeSession : public std::enable_shared_from_this<RealtimeSession> {
 public:
  RealtimeSession(std::shared_ptr<boost::asio::io_context> io, boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket,
                  const Config& config, PgPool& pool, RealtimeHub& hub, WireVersion version, Caller socket_caller);

  void start();
  void post_message(const ChannelMessage& message);

 private:
  void read_next();
  void on_frame(bool binary);
  void handle(const ChannelMessage& message);
  void join(const ChannelMessage& message);
  void leave(const std::string& topic);
  void on_broadcast(ChannelMember& member, const ChannelMessage& message);
  void on_presence(const std::shared_ptr<ChannelMember>& member, const ChannelMessage& message);
  void on_access_token(const std::shared_ptr<ChannelMember>& member, const ChannelMessage& message);
  void close_channel(const std::shared_ptr<ChannelMember>& member, const std::string& reason);
  void reply(const ChannelMessage& to, const std::string& status, const Json& response);
  void queue(const ChannelMessage& message);
  void write_next();
  void watch();
  void shut_down();
  std::expected<std::vector<ChangeBinding>, std::string> read_bindings(const Json& requested);

  std::shared_ptr<boost::asio::io_context> io_;  // first: outlives the socket and timer
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
  boost::beast::flat_buffer buffer_;
  boost::asio::steady_timer timer_;
  const Config& config_;
  PgPool& pool_;
  RealtimeHub& hub_;
  WireVersion version_;
  Caller socket_caller_;
  std::map<std::string, std::shared_ptr<ChannelMember>> channels_;  // by topic
  std::deque<EncodedFrame> outgoing_;
  bool writing_ = false;
  bool closed_ = false;
  long next_binding_id_ = 1000;
  std::chrono::steady_clock::time_point last_heard_;
};

}  // namespace plinthwick::backend
