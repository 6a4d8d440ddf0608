#pragma once

#include "config.hpp"
#include "http_server.hpp"
#include "pg.hpp"
#include "realtime_hub.hpp"

namespace plinthwick::backend {

// `/realtime/v1/websocket`: the channel protocol of the realtime client on
// one WebSocket per page (joins, postgres_changes, broadcast, presence,
// heartbeats, token updates).
class RealtimeService {
 public:
  RealtimeService(const Config& config, PgPool& pool, RealtimeHub& hub) : config_(config), pool_(pool), hub_(hub) {}

  // Runs the connection on the calling thread until it closes.
  void serve(boost::asio::ip::tcp::socket socket, RawRequest request);

 private:
  const Config& config_;
  PgPool& pool_;
  RealtimeHub& hub_;
};

}  // namespace plinthwick::backend
