/*
 * Blocking access to PostgreSQL through libpq, and the pipelined exchange that the event-loop
 * connection uses too. A caller leases a connection from the pool, runs one statement with `exec`
 * or a batch with `pipeline`, and the lease's destructor brings the connection back. `pipeline`
 * sends through a PgPipeline, feeds it libpq's results until the sync point and then reads its
 * outcome. The map of prepared names must agree with what the server holds, so a failed round trip
 * empties both. The pool's mutex is not held while connecting or rolling back.
 */
#include "pg.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace plinthwick::backend {
namespace {

std::string field(const PGresult* result, int code) {
    const char* text = PQresultErrorField(result, code);
    return text ? text : "";
}

PgError error_of(const PGresult* result, PGconn* conn) {
    if (result && PQresultStatus(result) == PGRES_FATAL_ERROR) {
        return {field(result, PG_DIAG_SQLSTATE), field(result, PG_DIAG_MESSAGE_PRIMARY),
                field(result, PG_DIAG_MESSAGE_DETAIL), field(result, PG_DIAG_MESSAGE_HINT)};
    }
    return {"", PQerrorMessage(conn), "", ""};
}

bool succeeded(const PGresult* result) {
    auto status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Borrows the strings of `statement`, which must outlive it. An absent parameter becomes a null
// pointer, which libpq sends as SQL NULL: {"7", nullopt} gives {"7", nullptr}, while an empty
// string stays an empty text.
struct ParamArrays {
    std::vector<const char*> values;
    explicit ParamArrays(const PgStatement& statement) {
        values.reserve(statement.params.size());
        for (const auto& param : statement.params) values.push_back(param ? param->c_str() : nullptr);
    }
};

}  // namespace

PgResult::PgResult(pg_result* result) : result_(result) {}
PgResult::PgResult(PgResult&& other) noexcept : result_(other.result_) {
    other.result_ = nullptr;
}
PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        if (result_) PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}
PgResult::~PgResult() {
    if (result_) PQclear(result_);
}
int PgResult::rows() const {
    return PQntuples(result_);
}
int PgResult::columns() const {
    return PQnfields(result_);
}
bool PgResult::is_null(int row, int column) const {
    return PQgetisnull(result_, row, column);
}
std::string PgResult::value(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}
std::string PgResult::column_name(int column) const {
    return PQfname(result_, column);
}
// libpq gives the count as text: "3" after an UPDATE of three rows, "" after a command without a
// count, which reads as 0.
long PgResult::affected() const {
    const char* text = PQcmdTuples(result_);
    return text && *text ? std::stol(text) : 0;
}

std::expected<std::unique_ptr<PgConnection>, std::string> PgConnection::open(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied first, as the text belongs to `conn`; libpq wants PQfinish even after a failed
        // connect.
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        return std::unexpected("cannot connect to the database: " + message);
    }
    return std::unique_ptr<PgConnection>(new PgConnection(conn));
}

// The cancel handle is taken now, so that `cancel` can run on another thread without touching
// `conn_`.
PgConnection::PgConnection(pg_conn* conn) : conn_(conn), cancel_(PQgetCancel(conn)) {}

PgConnection::~PgConnection() {
    if (cancel_) PQfreeCancel(cancel_);
    PQfinish(conn_);
}

void PgConnection::cancel() {
    char reason[256];
    if (cancel_) PQcancel(cancel_, reason, sizeof reason);
}

bool PgConnection::healthy() const {
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

bool PgConnection::usable_when_idle() const {
    if (!healthy()) return false;
    // A zero timeout only looks. Any answer but 0 rules the connection out: input, the end of the
    // stream, or an error of poll itself.
    pollfd input{PQsocket(conn_), POLLIN, 0};
    return ::poll(&input, 1, 0) == 0;
}

void PgConnection::rollback_if_open() {
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
        PQclear(PQexec(conn_, "ROLLBACK"));
    }
}

std::expected<PgResult, PgError> PgConnection::exec(const PgStatement& statement) {
    ParamArrays params(statement);
    PGresult* result = PQexecParams(conn_, statement.sql.c_str(), static_cast<int>(params.values.size()), nullptr,
                                    params.values.data(), nullptr, nullptr, 0);
    if (!succeeded(result)) {
        PgError error = error_of(result, conn_);
        PQclear(result);
        return std::unexpected(error);
    }
    return PgResult(result);
}

// The name is remembered when the Prepare is sent, before the server confirms it, so the same text
// later in the batch reuses it; `outcome` clears the map if anything failed. Names count up from
// the map's size (an empty map gives plinthwick_1) and stay unique because entries are only
// dropped all together.
std::string PgConnection::prepared_name(const PgStatement& statement, std::vector<bool>& sent_prepare) {
    constexpr std::size_t cache_limit = 512;
    auto found = prepared_.find(statement.sql);
    if (found != prepared_.end()) return found->second;
    if (prepared_.size() >= cache_limit) return "";
    std::string name = "plinthwick_" + std::to_string(prepared_.size() + 1);
    if (!PQsendPrepare(conn_, name.c_str(), statement.sql.c_str(), static_cast<int>(statement.params.size()),
                       nullptr)) {
        return "";
    }
    sent_prepare.push_back(true);
    prepared_.emplace(statement.sql, name);
    return name;
}

PgPipeline::PgPipeline(PgConnection& connection, const std::vector<PgStatement>& statements)
    : connection_(connection), expected_(statements.size()) {
    PGconn* conn = connection_.conn_;
    if (!PQenterPipelineMode(conn)) {
        failure_ = PgError{"", PQerrorMessage(conn), "", ""};
        return;
    }
    for (const auto& statement : statements) {
        ParamArrays params(statement);
        std::string name = connection_.prepared_name(statement, sent_prepare_);
        int count = static_cast<int>(params.values.size());
        bool sent = name.empty()
                        ? PQsendQueryParams(conn, statement.sql.c_str(), count, nullptr, params.values.data(), nullptr,
                                            nullptr, 0)
                        : PQsendQueryPrepared(conn, name.c_str(), count, params.values.data(), nullptr, nullptr, 0);
        if (!sent) break;
        sent_prepare_.push_back(false);
    }
    // Sent even after a statement could not be: without a sync point the reader would have no end
    // to wait for.
    PQpipelineSync(conn);
}

bool PgPipeline::take(pg_result* result) {
    // On a lost connection no sync point will come, so null ends the round trip there.
    if (!result) return PQstatus(connection_.conn_) != CONNECTION_OK;  // end of one command's results
    auto status = PQresultStatus(result);
    if (status == PGRES_PIPELINE_SYNC) {
        PQclear(result);
        return true;
    }
    // `command_` walks `sent_prepare_` in send order. For two statements of which the first is new
    // it holds {true, false, false}: the first result is dropped, the other two are kept.
    bool is_prepare = command_ < sent_prepare_.size() && sent_prepare_[command_];
    ++command_;
    if (status == PGRES_PIPELINE_ABORTED) {
        PQclear(result);
    } else if (!succeeded(result)) {
        if (!failure_) failure_ = error_of(result, connection_.conn_);
        PQclear(result);
    } else if (is_prepare) {
        PQclear(result);
    } else {
        results_.emplace_back(result);
    }
    return false;
}

bool PgPipeline::prepares() const {
    return std::ranges::find(sent_prepare_, true) != sent_prepare_.end();
}

// To be called once, as it moves the results out. Too few results without a reported failure means
// a statement was not sent or the connection was lost, and counts as an error as well.
std::expected<std::vector<PgResult>, PgError> PgPipeline::outcome() {
    PGconn* conn = connection_.conn_;
    if (failure_ || results_.size() != expected_) {
        // A Prepare that did not complete must not be taken as done.
        connection_.prepared_.clear();
        connection_.prepared_in_doubt_ = true;
    }
    if (failure_) return std::unexpected(*failure_);
    if (results_.size() != expected_) return std::unexpected(PgError{"", PQerrorMessage(conn), "", ""});
    return std::move(results_);
}

std::expected<std::vector<PgResult>, PgError> PgConnection::pipeline(const std::vector<PgStatement>& statements) {
    PgPipeline exchange(*this, statements);
    while (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF && !exchange.take(PQgetResult(conn_))) {
    }
    auto outcome = exchange.outcome();
    leave_pipeline();
    // Only now out of pipeline mode, where PQexec is not allowed. The rollback goes first, since
    // an aborted transaction would refuse DEALLOCATE.
    if (prepared_in_doubt_) {
        rollback_if_open();
        forget_prepared();
    }
    return outcome;
}

void PgConnection::leave_pipeline() {
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_);
}

void PgConnection::forget_prepared() {
    if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, forget_prepared_sql));
    prepared_forgotten();
}

PgPool::PgPool(std::string conninfo, int size) : conninfo_(std::move(conninfo)), size_(size) {}

// `open_` counts idle, leased and still connecting connections. With size 4 and all 4 open, one of
// them idle but ended, the loop drops the count to 3 and falls through to open a fourth again.
std::expected<PgPool::Lease, std::string> PgPool::acquire() {
    std::unique_lock lock(mutex_);
    if (!available_.wait_for(lock, std::chrono::seconds(10), [&] { return !idle_.empty() || open_ < size_; })) {
        return std::unexpected("timed out waiting for a database connection");
    }
    while (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        if (!conn->usable_when_idle()) {
            --open_;  // left by a database that went away: a fresh one takes its place
            continue;
        }
        leased_.insert(conn.get());
        return Lease(*this, std::move(conn));
    }
    // Reserves the place before unlocking, so that others cannot open past `size_` while this one
    // connects.
    ++open_;
    lock.unlock();
    auto conn = PgConnection::open(conninfo_);
    if (!conn) {
        std::lock_guard relock(mutex_);
        --open_;
        available_.notify_one();
        return std::unexpected(conn.error());
    }
    std::lock_guard relock(mutex_);
    leased_.insert(conn->get());
    return Lease(*this, std::move(*conn));
}

void PgPool::release(std::unique_ptr<PgConnection> conn) {
    {
        std::lock_guard lock(mutex_);
        // Out of the set first: `cancel_running` must neither cancel the rollback below nor reach
        // a connection already destroyed.
        leased_.erase(conn.get());
    }
    conn->rollback_if_open();
    std::lock_guard lock(mutex_);
    if (conn->healthy()) {
        idle_.push_back(std::move(conn));
    } else {
        --open_;
    }
    available_.notify_one();
}

void PgPool::cancel_running() {
    std::lock_guard lock(mutex_);
    for (PgConnection* conn : leased_) conn->cancel();
}

PgPool::Lease::~Lease() {
    if (conn_) pool_->release(std::move(conn_));
}

}  // namespace plinthwick::backend
