#pragma once

#include "http_types.hpp"
#include "io_lanes.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plinthwick::backend {

// Sockets are read and written asynchronously by a few I/O threads (lanes),
// each connection on one lane for its whole life. Requests that never block
// are answered on that lane, database work included; handlers that block on
// libpq run on a bounded pool of workers. Each connection is one boundary: a
// failure in it ends it alone.
struct ServerLimits {
    int max_connections = 1024;
    std::chrono::seconds request_timeout{30};  // a request (headers and body) must arrive within this
    std::chrono::seconds idle_timeout{60};     // a kept-alive connection may wait this long for its next request
    std::chrono::seconds stop_grace{10};       // in-flight work may finish within this after SIGTERM/SIGINT
};

// The connections alive now, each with the way to end it; the server stops
// them all when it shuts down and caps how many there may be.
class ConnectionRegistry {
public:
    class Entry {
    public:
        Entry(ConnectionRegistry& registry, long id) : registry_(registry), id_(id) {}
        ~Entry() { registry_.remove(id_); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        // Called (on any thread) when the server stops; must not block.
        void on_stop(std::function<void()> stop) { registry_.set_stop(id_, std::move(stop)); }

    private:
        ConnectionRegistry& registry_;
        long id_;
    };

    explicit ConnectionRegistry(int capacity) : capacity_(capacity) {}
    // Null when the server is full or stopping.
    std::unique_ptr<Entry> add();
    void stop_all();
    // Whether every connection ended before the deadline.
    bool wait_empty(std::chrono::steady_clock::time_point deadline);
    bool stopping() const;

private:
    void remove(long id);
    void set_stop(long id, std::function<void()> stop);

    const int capacity_;
    mutable std::mutex mutex_;
    std::condition_variable emptied_;
    std::map<long, std::function<void()>> stops_;
    long next_id_ = 0;
    bool stopping_ = false;
};

using RawRequest = boost::beast::http::request<boost::beast::http::string_body>;
// Takes over a connection whose request asks for a WebSocket upgrade. Runs
// on an I/O thread: it must not block.
using UpgradeHandler = std::function<void(boost::beast::tcp_stream stream, RawRequest request,
                                          std::unique_ptr<ConnectionRegistry::Entry> entry)>;
// The largest body a request to `path` may carry.
using BodyLimit = std::function<std::size_t(const std::string& path)>;

// How requests are answered: those `on_lane` picks run as `lane_handler` on
// their connection's lane, with the lane's database connections (they must
// not block); the rest run as `handler` on a worker.
struct RequestHandlers {
    std::function<bool(const HttpRequest&)> on_lane;
    std::function<Task<HttpResponse>(const HttpRequest&, LanePgPool&)> lane_handler;
    HttpHandler handler;
};

// The status line and headers of an answer whose body has `content_length`
// bytes, as they go on the wire (HTTP/1.1). Of headers named alike the last
// one counts; one whose name or value holds a line break is left out, since
// it would end the header early.
std::string response_head(const HttpResponse& answer, std::size_t content_length, bool keep_alive);

class HttpServer {
public:
    // Connections are spread over `lanes`; blocking handlers run on
    // `workers`, which the caller owns.
    HttpServer(ServerLimits limits, IoLanes lanes, boost::asio::thread_pool& workers, RequestHandlers handlers,
               BodyLimit body_limit, UpgradeHandler upgrade);

    std::expected<void, std::string> listen(const std::string& host, int port);
    // Serves until SIGTERM or SIGINT, then stops: the listener closes, idle
    // connections close, in-flight requests finish (or are cut after the
    // grace time: the lanes' database work, and the workers' by `cut_work`),
    // and this returns.
    void run(const std::function<void()>& cut_work);

private:
    void accept_next();

    ServerLimits limits_;
    RequestHandlers handlers_;
    BodyLimit body_limit_;
    UpgradeHandler upgrade_;
    // Before the lanes: work they destroy still ends its entry.
    ConnectionRegistry registry_;
    IoLanes lanes_;
    boost::asio::thread_pool& workers_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::signal_set signals_;
    std::thread stopper_;
};

}  // namespace plinthwick::backend
