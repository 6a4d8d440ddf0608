#pragma once

#include "config.hpp"
#include "http_server.hpp"
#include "pg.hpp"
#include "realtime_hub.hpp"

#include <boost/asio/thread_pool.hpp>

namespace plinthwick::backend {

// `/realtime/v1/websocket`: the channel protocol of the realtime client on
// one WebSocket per page (joins, postgres_changes, broadcast, presence,
// heartbeats, token updates).
class RealtimeService {
public:
    RealtimeService(const Config& config, PgPool& pool, RealtimeHub& hub, boost::asio::thread_pool& workers)
        : config_(config), pool_(pool), hub_(hub), workers_(workers) {}

    // Takes over an upgraded connection; returns at once (the socket is served
    // on its own strand).
    void serve(boost::beast::tcp_stream stream, RawRequest request, std::unique_ptr<ConnectionRegistry::Entry> entry);

private:
    const Config& config_;
    PgPool& pool_;
    RealtimeHub& hub_;
    boost::asio::thread_pool& workers_;
};

}  // namespace plinthwick::backend
