#pragma once

#include "coalescing_stream.hpp"
#include "config.hpp"
#include "http_server.hpp"
#include "pg.hpp"
#include "realtime_hub.hpp"

#include <boost/asio/thread_pool.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <memory>

namespace plinthwick::backend {

// Frames queued for one client leave in few large writes (see CoalescingStream).
using WebSocket = boost::beast::websocket::stream<CoalescingStream>;

// One client socket. Everything touching the socket runs on the socket's
// strand; other threads hand frames over through `post_frame`, and the
// blocking part of a join (the database checks) runs on the worker pool
// while this socket reads nothing else.
class RealtimeSession : public std::enable_shared_from_this<RealtimeSession> {
public:
    RealtimeSession(WebSocket socket, std::unique_ptr<ConnectionRegistry::Entry> entry,
                    boost::asio::thread_pool& workers, const Config& config, PgPool& pool, RealtimeHub& hub,
                    WireVersion version, Caller socket_caller);

    void start();
    // A frame of a channel's stream (row changes, broadcasts, presence
    // diffs): if the client falls too far behind, it gives way to a notice.
    void post_frame(SharedFrame frame);

private:
    // What the database said about a join: who joins, whether it may write,
    // and the row-change bindings it asked for (ids not given yet).
    struct JoinPlan {
        Caller caller;
        bool can_write = true;
        std::vector<ChangeBinding> bindings;
    };
    struct Outgoing {
        SharedFrame frame;
        bool from_stream = false;  // posted through post_frame, or a notice that stands for such frames
    };

    void read_next();
    // Whether the next frame may be read now (false while a join is planned).
    bool on_frame(bool binary);
    void handle(const ChannelMessage& message);
    void plan_join_then_read(const ChannelMessage& message);
    std::expected<JoinPlan, std::string> plan_join(const ChannelMessage& message) const;
    void join(const ChannelMessage& message, JoinPlan plan);
    void leave(const std::string& topic);
    void on_broadcast(ChannelMember& member, const ChannelMessage& message);
    void on_presence(const std::shared_ptr<ChannelMember>& member, const ChannelMessage& message);
    void on_access_token(const std::shared_ptr<ChannelMember>& member, const ChannelMessage& message);
    void close_channel(const std::shared_ptr<ChannelMember>& member, const std::string& reason);
    void reply(const ChannelMessage& to, const std::string& status, const Json& response);
    void queue(const ChannelMessage& message);
    void enqueue(Outgoing outgoing);
    void fall_behind();
    void write_next();
    void watch();
    void stop();
    void shut_down();
    std::expected<std::vector<ChangeBinding>, std::string> read_bindings(const Json& requested) const;

    WebSocket socket_;
    std::unique_ptr<ConnectionRegistry::Entry> entry_;
    boost::asio::thread_pool& workers_;
    boost::beast::flat_buffer buffer_;
    boost::asio::steady_timer timer_;
    const Config& config_;
    PgPool& pool_;
    RealtimeHub& hub_;
    WireVersion version_;
    Caller socket_caller_;
    std::map<std::string, std::shared_ptr<ChannelMember>> channels_;  // by topic
    std::deque<Outgoing> outgoing_;
    bool waiting_for_room_ = false;  // the socket's write buffer is full
    bool closed_ = false;
    long next_binding_id_ = 1000;
    std::chrono::steady_clock::time_point last_heard_;
};

}  // namespace plinthwick::backend
