#pragma once

#include "pg.hpp"

#include <utility>  // std::exchange, which the awaitable header uses without including

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plinthwick::backend {

template <typename T>
using Task = boost::asio::awaitable<T>;

// Settings made at session level, as (name, value) in the order they were set.
using SessionSettings = std::vector<std::pair<std::string, std::string>>;

// What committed work left set on a connection's session. `settled` is
// false from the moment a unit of work begins until it commits: PostgreSQL
// undoes session settings of a transaction that does not commit, so after
// anything else the next unit sets them again.
struct SessionMemory {
    SessionSettings settings;
    bool settled = false;
};

// A database connection driven by an event loop: a round trip is sent as
// one pipeline and its results are read as the socket becomes readable, so
// the thread running the loop never waits on the database and can serve
// other requests meanwhile.
class AsyncPgConnection {
public:
    static Task<std::expected<std::unique_ptr<AsyncPgConnection>, std::string>> open(std::string conninfo);
    ~AsyncPgConnection();
    AsyncPgConnection(const AsyncPgConnection&) = delete;
    AsyncPgConnection& operator=(const AsyncPgConnection&) = delete;

    // As PgConnection::pipeline: one round trip, prepared statements reused.
    // Round trips may overlap: each is sent at once, behind those still in
    // flight, and its results are read in turn, up to its own sync point.
    Task<std::expected<std::vector<PgResult>, PgError>> pipeline(std::vector<PgStatement> statements);
    // Whether a round trip may be sent behind those in flight and rely on
    // the statements prepared so far: none of them prepares one, and none
    // failed (a failure leaves the prepared statements in doubt).
    bool takes_more() const;
    // How long the round trip answered now has been waited for.
    std::chrono::steady_clock::duration busy_for() const { return std::chrono::steady_clock::now() - front_since_; }
    // Leaves an open transaction and drops prepared statements in doubt, so
    // the connection can serve the next caller; false when it is not usable.
    Task<bool> reset();
    bool needs_reset() const;
    bool healthy() const { return connection_->healthy() && !broken_; }
    // As PgConnection::usable_when_idle: false once the database ended it
    // while it sat idle (restarted, or its backend terminated).
    bool usable_when_idle() const { return !broken_ && connection_->usable_when_idle(); }
    // Asks the server to cancel the statement running now; callable from any thread.
    void cancel() { connection_->cancel(); }
    SessionMemory& session() { return session_; }
    // Whether what committed work left on the session is `wanted`.
    bool carries(const SessionSettings& wanted) const { return session_.settled && session_.settings == wanted; }

private:
    AsyncPgConnection(std::unique_ptr<PgConnection> connection, boost::asio::posix::stream_descriptor socket);
    // Sends what libpq holds; false when the connection failed.
    Task<bool> flush();
    // Waits until a result can be taken without blocking; false when the connection failed.
    Task<bool> result_ready();
    Task<bool> simple(const char* sql);

    // A round trip in flight; it reads its results once it is the first.
    struct Turn {
        explicit Turn(const boost::asio::any_io_executor& executor) : wake(executor) {}
        boost::asio::steady_timer wake;
        bool prepares = false;
    };

    std::unique_ptr<PgConnection> connection_;
    // Watches libpq's socket; the socket stays libpq's to close.
    boost::asio::posix::stream_descriptor socket_;
    bool broken_ = false;
    SessionMemory session_;
    std::deque<std::shared_ptr<Turn>> turns_;  // in the order they were sent
    std::chrono::steady_clock::time_point front_since_;
};

// The database connections of one event loop. Only that loop's thread
// leases and returns them, so nothing here waits on a lock, except the set
// a stopping server cancels from its own thread.
class LanePgPool {
public:
    LanePgPool(boost::asio::io_context& context, std::string conninfo, int size);
    ~LanePgPool();
    LanePgPool(const LanePgPool&) = delete;
    LanePgPool& operator=(const LanePgPool&) = delete;

    class Lease {
    public:
        Lease(LanePgPool& pool, std::unique_ptr<AsyncPgConnection> conn) : pool_(&pool), conn_(std::move(conn)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = default;
        ~Lease();
        AsyncPgConnection& operator*() { return *conn_; }
        AsyncPgConnection* operator->() { return conn_.get(); }

    private:
        LanePgPool* pool_;
        std::unique_ptr<AsyncPgConnection> conn_;
    };

    // A connection used by several round trips at once, each its own unit
    // of work; it returns to the pool when the last of them is done.
    class Share {
    public:
        Share(LanePgPool& pool, AsyncPgConnection& conn) : pool_(&pool), conn_(&conn) {}
        Share(Share&& other) noexcept : pool_(other.pool_), conn_(std::exchange(other.conn_, nullptr)) {}
        Share& operator=(Share&&) = delete;
        ~Share();
        AsyncPgConnection* operator->() { return conn_; }

    private:
        LanePgPool* pool_;
        AsyncPgConnection* conn_;
    };

    // Fails when no connection is free within the wait, or none can be
    // opened. Of the idle connections one whose session carries `wanted`
    // already is preferred: the work on it then needs no prelude.
    Task<std::expected<Lease, std::string>> acquire(const SessionSettings& wanted);
    // For one round trip that sets nothing on the session and commits on its
    // own: a connection whose settled session carries `wanted`, shared with
    // such round trips already in flight on it (queued behind them, so the
    // database is sent the next while it works) or else idle. None while
    // work waits for a connection of its own, which the shared ones would
    // otherwise never leave free.
    std::optional<Share> share(const SessionSettings& wanted);
    // Cancels what every leased connection runs; callable from any thread.
    void cancel_running();
    // Closes the idle connections; what is returned afterwards is closed too.
    // Called before the event loop goes away.
    void close();

private:
    struct Waiter {
        explicit Waiter(boost::asio::io_context& context) : wake(context) {}
        boost::asio::steady_timer wake;
        std::unique_ptr<AsyncPgConnection> conn;
        bool may_open = false;  // a connection was closed: the waiter may open one in its place
    };
    static constexpr std::chrono::seconds acquire_wait{10};
    // A round trip is queued on a shared connection only while there are
    // fewer than these and the one answered now has not been waited for
    // longer: a slow one delays those behind it, so it takes no more.
    static constexpr int share_depth = 8;
    static constexpr std::chrono::milliseconds share_window{5};
    struct Shared {
        std::unique_ptr<AsyncPgConnection> conn;
        int users = 0;
    };

    void release(std::unique_ptr<AsyncPgConnection> conn);
    Task<void> reset_and_return(std::unique_ptr<AsyncPgConnection> conn);
    void hand_over(std::unique_ptr<AsyncPgConnection> conn);
    void closed_one();
    Task<std::expected<Lease, std::string>> open_new();
    using Idle = std::vector<std::unique_ptr<AsyncPgConnection>>;
    Idle::iterator idle_carrying(const SessionSettings& wanted);
    // Closes the idle one at `at` when the database ended it meanwhile: its
    // next statement would fail, so a fresh connection takes its place.
    bool ended_while_idle(Idle::iterator at);
    std::unique_ptr<AsyncPgConnection> take_idle(const SessionSettings& wanted);
    Lease lease(std::unique_ptr<AsyncPgConnection> conn);
    void unshare(AsyncPgConnection* conn);

    boost::asio::io_context& context_;
    std::string conninfo_;
    int size_;
    int open_ = 0;
    bool closing_ = false;
    Idle idle_;
    std::vector<Shared> shared_;
    std::deque<std::shared_ptr<Waiter>> waiters_;
    std::mutex leased_mutex_;
    std::set<AsyncPgConnection*> leased_;
};

}  // namespace plinthwick::backend
