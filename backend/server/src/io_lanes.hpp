#pragma once

#include "pg_async.hpp"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>
#include <vector>

namespace plinthwick::backend {

// One I/O thread with an event loop and database connections of its own: a
// request on one of its sockets is read, run against the database and
// answered on that thread, so it never waits for another thread to wake.
class IoLane {
public:
    IoLane(const std::string& conninfo, int pool_size);
    ~IoLane();
    IoLane(const IoLane&) = delete;
    IoLane& operator=(const IoLane&) = delete;

    boost::asio::io_context& context() { return *context_; }
    LanePgPool& database() { return *database_; }

private:
    // The pool outlives the loop: work the loop still holds returns its
    // connections to the pool while the loop is taken down.
    std::unique_ptr<boost::asio::io_context> context_;
    std::unique_ptr<LanePgPool> database_;
};

// The server's lanes; sockets are spread over them in turn.
class IoLanes {
public:
    // `pool_size` database connections in all, shared out between the lanes.
    IoLanes(int count, const std::string& conninfo, int pool_size);

    IoLane& first() { return *lanes_.front(); }
    IoLane& next();
    // Runs every lane's loop (the first on the calling thread) until `stop`.
    void run();
    void stop();
    // Cancels what every lane's leased connections run; callable from any thread.
    void cancel_running();

private:
    std::vector<std::unique_ptr<IoLane>> lanes_;
    std::size_t turn_ = 0;
};

}  // namespace plinthwick::backend
