/*
 * Runs libpq on an asio event loop, so that coroutines wait for the database without blocking a
 * thread. A connection takes several round trips at once: each hands its statements to libpq
 * straight away, then queues in `turns_`, and the front one alone flushes and reads, since answers
 * arrive in the order sent. The pool gives a connection out whole through `acquire` or to several
 * users through `share`, and both ways end in `release`, which resets, passes on or closes it. A
 * mutex guards only the set `cancel_running` walks; the other pool state has none, so its methods
 * must not run in parallel.
 */
#include "pg_async.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <optional>

namespace plinthwick::backend {
namespace {

namespace asio = boost::asio;
using Descriptor = asio::posix::stream_descriptor;

// The event loop reports readiness on edges: a wait may only begin once the
// socket has nothing left to read (or room to write), else it would sleep
// through data that is already there.
bool ready_now(int fd, short events) {
    // A hang-up or socket error counts as ready too; the libpq call that follows then reports it.
    pollfd probe{fd, events, 0};
    return ::poll(&probe, 1, 0) > 0;
}

// Resumes once the socket is readable or writable, whichever comes first.
Task<void> readable_or_writable(Descriptor& socket) {
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [&socket](auto handler) {
            using Handler = decltype(handler);
            // Two callbacks share one move-only handler. Whichever runs first empties the
            // optional, and the cancelled wait finds it empty and returns, so the coroutine
            // resumes once.
            auto pending = std::make_shared<std::optional<Handler>>(std::move(handler));
            auto first = [&socket, pending](boost::system::error_code) {
                if (!*pending) return;  // the other wait, cancelled
                Handler resume = std::move(**pending);
                pending->reset();
                boost::system::error_code ignored;
                // This ends every wait on the socket, so no other coroutine may be waiting on it;
                // in `pipeline` only the front turn does.
                socket.cancel(ignored);
                std::move(resume)();
            };
            socket.async_wait(Descriptor::wait_read, first);
            socket.async_wait(Descriptor::wait_write, first);
        },
        asio::use_awaitable);
}

// libpq's socket watched by the event loop, handed back to libpq unclosed.
struct Watch {
    Descriptor socket;
    // Without the release the descriptor would close a socket that libpq still uses.
    ~Watch() { socket.release(); }
};

}  // namespace

Task<std::expected<std::unique_ptr<AsyncPgConnection>, std::string>> AsyncPgConnection::open(std::string conninfo) {
    auto executor = co_await asio::this_coro::executor;
    // A PgConnection only once connected: it takes the cancel key then.
    std::unique_ptr<PGconn, decltype(&PQfinish)> connecting(PQconnectStart(conninfo.c_str()), &PQfinish);
    PGconn* conn = connecting.get();
    // As libpq asks: poll until done, waiting for what the last poll named,
    // on the socket it names now (it may change between attempts).
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (conn && PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        Watch watch{Descriptor(executor, PQsocket(conn))};
        boost::system::error_code error;
        co_await watch.socket.async_wait(
            polling == PGRES_POLLING_READING ? Descriptor::wait_read : Descriptor::wait_write,
            asio::redirect_error(asio::use_awaitable, error));
        if (error) break;
        polling = PQconnectPoll(conn);
    }
    // Nonblocking mode matters: otherwise sending a large statement could stall the whole event
    // loop.
    if (!conn || polling != PGRES_POLLING_OK || PQsetnonblocking(conn, 1) != 0) {
        co_return std::unexpected(std::string("cannot connect to the database: ") +
                                  (conn ? PQerrorMessage(conn) : "out of memory"));
    }
    std::unique_ptr<PgConnection> connection(new PgConnection(connecting.release()));
    Descriptor socket(executor, PQsocket(conn));
    co_return std::unique_ptr<AsyncPgConnection>(new AsyncPgConnection(std::move(connection), std::move(socket)));
}

AsyncPgConnection::AsyncPgConnection(std::unique_ptr<PgConnection> connection, Descriptor socket)
    : connection_(std::move(connection)), socket_(std::move(socket)) {}

AsyncPgConnection::~AsyncPgConnection() {
    socket_.release();
}

Task<bool> AsyncPgConnection::flush() {
    PGconn* conn = connection_->raw();
    while (true) {
        int pending = PQflush(conn);
        if (pending == 0) co_return true;
        if (pending < 0) co_return false;
        // The server may be waiting for us to read before it reads again.
        if (!ready_now(PQsocket(conn), POLLIN | POLLOUT)) co_await readable_or_writable(socket_);
        if (!PQconsumeInput(conn)) co_return false;
    }
}

Task<bool> AsyncPgConnection::result_ready() {
    PGconn* conn = connection_->raw();
    // The socket is read only while libpq lacks a whole result: a round
    // trip's answers mostly arrive together, and the later ones are then
    // taken from libpq's buffer without a read that would find nothing.
    while (PQisBusy(conn)) {
        if (!ready_now(PQsocket(conn), POLLIN)) {
            boost::system::error_code error;
            co_await socket_.async_wait(Descriptor::wait_read, asio::redirect_error(asio::use_awaitable, error));
            if (error) co_return false;
        }
        if (!PQconsumeInput(conn)) co_return false;
    }
    co_return true;
}

// Statements are queued in libpq before the turn joins `turns_`, and both orders must agree, as
// results come back in send order. For one new statement the loop takes the Prepare's result,
// null, the query's result, null and the sync point, which ends it.
Task<std::expected<std::vector<PgResult>, PgError>> AsyncPgConnection::pipeline(std::vector<PgStatement> statements) {
    PGconn* conn = connection_->raw();
    PgPipeline exchange(*connection_, statements);
    if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF) co_return exchange.outcome();
    auto turn = std::make_shared<Turn>(co_await asio::this_coro::executor);
    turn->prepares = exchange.prepares();
    turns_.push_back(turn);
    if (turns_.size() == 1) front_since_ = std::chrono::steady_clock::now();
    if (turns_.size() > 1) {
        // until the round trip ahead has taken its results
        turn->wake.expires_at(asio::steady_timer::time_point::max());
        boost::system::error_code woken;
        co_await turn->wake.async_wait(asio::redirect_error(asio::use_awaitable, woken));
    }
    // Once an earlier turn has broken the connection this one reads nothing, and `outcome` reports
    // an error for the missing results.
    bool done = broken_;
    if (!done && !co_await flush()) broken_ = done = true;
    while (!done) {
        if (!co_await result_ready()) {
            broken_ = true;
            break;
        }
        done = exchange.take(PQgetResult(conn));
    }
    turns_.pop_front();
    if (turns_.empty()) {
        // Allowed only when no results are pending, so the last turn does it.
        connection_->leave_pipeline();
    } else {
        front_since_ = std::chrono::steady_clock::now();
        turns_.front()->wake.cancel();
    }
    co_return exchange.outcome();
}

// A new prepared name is in the map before the server has confirmed it, so nobody may join while a
// queued turn prepares: a failed Prepare would fail their statements too.
bool AsyncPgConnection::takes_more() const {
    bool prepares = std::ranges::any_of(turns_, &Turn::prepares);
    return !broken_ && !prepares && !connection_->prepared_in_doubt() && PQstatus(connection_->raw()) == CONNECTION_OK;
}

// For use outside pipeline mode. Reads on to the null result even after a failure, since libpq
// accepts no new command before it.
Task<bool> AsyncPgConnection::simple(const char* sql) {
    PGconn* conn = connection_->raw();
    if (!PQsendQuery(conn, sql) || !co_await flush()) co_return false;
    bool succeeded = true;
    while (co_await result_ready()) {
        PGresult* result = PQgetResult(conn);
        if (!result) co_return succeeded;
        if (PQresultStatus(result) != PGRES_COMMAND_OK) succeeded = false;
        PQclear(result);
    }
    co_return false;
}

// A dead connection has an unknown transaction status, so it answers true as well; `reset` then
// refuses it at once.
bool AsyncPgConnection::needs_reset() const {
    return connection_->prepared_in_doubt() || PQtransactionStatus(connection_->raw()) != PQTRANS_IDLE;
}

Task<bool> AsyncPgConnection::reset() {
    PGconn* conn = connection_->raw();
    if (PQstatus(conn) != CONNECTION_OK || broken_) co_return false;
    // Rollback before DEALLOCATE, which a failed transaction would refuse.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE && !co_await simple("ROLLBACK")) co_return false;
    if (connection_->prepared_in_doubt()) {
        if (!co_await simple(PgConnection::forget_prepared_sql)) co_return false;
        connection_->prepared_forgotten();
    }
    co_return healthy();
}

LanePgPool::LanePgPool(asio::io_context& context, std::string conninfo, int size)
    : context_(context), conninfo_(std::move(conninfo)), size_(size) {}

LanePgPool::~LanePgPool() {
    close();
}

void LanePgPool::close() {
    // Leased and shared connections stay with their users; with this flag set `release` closes
    // them.
    closing_ = true;
    idle_.clear();
    waiters_.clear();
}

LanePgPool::Lease LanePgPool::lease(std::unique_ptr<AsyncPgConnection> conn) {
    std::lock_guard lock(leased_mutex_);
    leased_.insert(conn.get());
    return Lease(*this, std::move(conn));
}

Task<std::expected<LanePgPool::Lease, std::string>> LanePgPool::open_new() {
    // Counted before the wait, so that other coroutines running meanwhile do not open past
    // `size_`.
    ++open_;
    auto conn = co_await AsyncPgConnection::open(conninfo_);
    if (!conn) {
        closed_one();
        co_return std::unexpected(conn.error());
    }
    co_return lease(std::move(*conn));
}

// The most recently returned idle one that carries `wanted`, or the end.
LanePgPool::Idle::iterator LanePgPool::idle_carrying(const SessionSettings& wanted) {
    auto found = std::find_if(idle_.rbegin(), idle_.rend(), [&](const auto& conn) { return conn->carries(wanted); });
    // The base of a reverse iterator points one further on: a match at index 1 has its base at
    // index 2, and `prev` leads back to 1.
    return found == idle_.rend() ? idle_.end() : std::prev(found.base());
}

// True means the connection is destroyed and `at` is invalid, so callers search again. The lower
// count lets `acquire` open a replacement.
bool LanePgPool::ended_while_idle(Idle::iterator at) {
    if ((*at)->usable_when_idle()) return false;
    idle_.erase(at);
    --open_;
    return true;
}

// The most recently returned one that carries `wanted`, else the most
// recently returned one; none when every idle one had been ended.
std::unique_ptr<AsyncPgConnection> LanePgPool::take_idle(const SessionSettings& wanted) {
    while (!idle_.empty()) {
        auto at = idle_carrying(wanted);
        // The leased connection may therefore not carry `wanted`; the caller must not take it for
        // granted.
        if (at == idle_.end()) at = std::prev(idle_.end());
        if (ended_while_idle(at)) continue;
        auto conn = std::move(*at);
        idle_.erase(at);
        return conn;
    }
    return nullptr;
}

Task<std::expected<LanePgPool::Lease, std::string>> LanePgPool::acquire(const SessionSettings& wanted) {
    if (auto conn = take_idle(wanted)) co_return lease(std::move(conn));
    if (open_ < size_) co_return co_await open_new();
    auto waiter = std::make_shared<Waiter>(context_);
    waiters_.push_back(waiter);
    waiter->wake.expires_after(acquire_wait);
    boost::system::error_code ignored;
    co_await waiter->wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    // What the waker left in the waiter decides, not the timer's error: a connection may arrive
    // just as the time runs out. Until this line a served waiter stays listed.
    std::erase(waiters_, waiter);
    if (waiter->conn) co_return lease(std::move(waiter->conn));
    if (waiter->may_open) co_return co_await open_new();
    co_return std::unexpected("timed out waiting for a database connection");
}

// Never waits and never opens a connection. It gives nothing while someone waits in `acquire`, as
// sharing would keep connections from coming back for them. Among shared ones that fit, the fewest
// users win and the first breaks a tie: with 3, 1 and 1 users, the second.
std::optional<LanePgPool::Share> LanePgPool::share(const SessionSettings& wanted) {
    if (closing_ || !waiters_.empty()) return std::nullopt;
    Shared* least = nullptr;
    for (auto& shared : shared_) {
        bool fits = shared.users < share_depth && shared.conn->busy_for() < share_window &&
                    shared.conn->carries(wanted) && shared.conn->takes_more();
        if (fits && (!least || shared.users < least->users)) least = &shared;
    }
    if (!least) {
        auto at = idle_carrying(wanted);
        while (at != idle_.end() && ended_while_idle(at)) at = idle_carrying(wanted);
        if (at == idle_.end()) return std::nullopt;
        {
            std::lock_guard lock(leased_mutex_);
            leased_.insert(at->get());
        }
        shared_.push_back({std::move(*at), 0});
        idle_.erase(at);
        least = &shared_.back();
    }
    ++least->users;
    return Share(*this, *least->conn);
}

// The last share ends like a lease: from 2 users the first return leaves 1, the second moves the
// connection to `release`.
void LanePgPool::unshare(AsyncPgConnection* conn) {
    auto found = std::ranges::find(shared_, conn, [](const Shared& shared) { return shared.conn.get(); });
    if (--found->users > 0) return;
    auto owned = std::move(found->conn);
    shared_.erase(found);
    release(std::move(owned));
}

void LanePgPool::release(std::unique_ptr<AsyncPgConnection> conn) {
    {
        std::lock_guard lock(leased_mutex_);
        leased_.erase(conn.get());
    }
    if (!closing_ && conn->needs_reset()) {
        // A destructor calls this and cannot wait, so the reset runs as a coroutine of its own
        // that owns the connection.
        asio::co_spawn(context_, reset_and_return(std::move(conn)), asio::detached);
    } else if (!closing_ && conn->healthy()) {
        hand_over(std::move(conn));
    } else {
        conn.reset();
        closed_one();
    }
}

Task<void> LanePgPool::reset_and_return(std::unique_ptr<AsyncPgConnection> conn) {
    bool usable = co_await conn->reset();
    if (usable && !closing_) co_return hand_over(std::move(conn));
    conn.reset();
    closed_one();
}

// To the longest waiter that has not been handed one yet, else to the idle ones.
void LanePgPool::hand_over(std::unique_ptr<AsyncPgConnection> conn) {
    for (auto& waiter : waiters_) {
        // Already served but not yet resumed; a second connection would overwrite the first.
        if (waiter->conn || waiter->may_open) continue;
        waiter->conn = std::move(conn);
        waiter->wake.cancel();
        return;
    }
    idle_.push_back(std::move(conn));
}

// A freed place goes to one waiter as leave to open, since there is no connection to hand it.
void LanePgPool::closed_one() {
    --open_;
    if (closing_) return;
    for (auto& waiter : waiters_) {
        if (waiter->conn || waiter->may_open) continue;
        waiter->may_open = true;
        waiter->wake.cancel();
        return;
    }
}

// The lock also keeps each connection alive here, as `release` needs it before destroying one.
void LanePgPool::cancel_running() {
    std::lock_guard lock(leased_mutex_);
    for (AsyncPgConnection* conn : leased_) conn->cancel();
}

LanePgPool::Lease::~Lease() {
    if (conn_) pool_->release(std::move(conn_));
}

LanePgPool::Share::~Share() {
    if (conn_) pool_->unshare(conn_);
}

}  // namespace plinthwick::backend
