#pragma once

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace plinthwick::backend {

// An error reported by PostgreSQL (or by the connection when sqlstate is empty).
struct PgError {
    std::string sqlstate;
    std::string message;
    std::string detail;
    std::string hint;
};

// Text-format query result.
class PgResult {
public:
    explicit PgResult(pg_result* result);
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    ~PgResult();

    int rows() const;
    int columns() const;
    bool is_null(int row, int column) const;
    std::string value(int row, int column) const;
    std::string column_name(int column) const;
    long affected() const;

private:
    pg_result* result_;
};

// Parameters travel as text (or SQL NULL); PostgreSQL infers their types.
using PgParam = std::optional<std::string>;

struct PgStatement {
    std::string sql;
    std::vector<PgParam> params;
};

class PgConnection;

// One pipelined round trip on a connection: the statements are sent when it
// starts; each result the connection reads is handed to `take` until it says
// the round trip is over, and `outcome` then answers the statements' results.
// Whether the results are waited for blocking or on an event loop is the
// caller's choice.
class PgPipeline {
public:
    PgPipeline(PgConnection& connection, const std::vector<PgStatement>& statements);
    // Takes the next result (null between commands); true once the sync point arrived.
    bool take(pg_result* result);
    // Answers the results once `take` saw the sync point; the connection
    // stays in pipeline mode, as further round trips may follow this one.
    std::expected<std::vector<PgResult>, PgError> outcome();
    // Whether this round trip prepares a statement: until it is answered,
    // no later round trip may rely on that statement being there.
    bool prepares() const;

private:
    PgConnection& connection_;
    std::size_t expected_;
    // One entry per command sent: true for a Prepare, whose result is not returned.
    std::vector<bool> sent_prepare_;
    std::size_t command_ = 0;
    std::vector<PgResult> results_;
    std::optional<PgError> failure_;
};

class PgConnection {
public:
    static std::expected<std::unique_ptr<PgConnection>, std::string> open(const std::string& conninfo);
    ~PgConnection();

    std::expected<PgResult, PgError> exec(const PgStatement& statement);
    // Sends every statement in one round trip. Statements up to the end run in
    // one implicit transaction unless the first one is BEGIN; the first failure
    // stops the rest.
    // Statements are kept prepared on this connection (up to a bound), so the
    // repeated shapes of API requests skip parsing and planning.
    std::expected<std::vector<PgResult>, PgError> pipeline(const std::vector<PgStatement>& statements);
    bool healthy() const;
    // An idle connection that is still usable: the database sent it nothing
    // since its last result. A database that shut down or restarted has sent
    // it a goodbye or closed it, and the next statement on it would fail.
    bool usable_when_idle() const;
    // Asks the server to cancel the statement running now; callable from any thread.
    void cancel();
    // After a failed explicit transaction: leave it so the connection can be reused.
    void rollback_if_open();
    // After a failed round trip the prepared statements are in doubt: until
    // `forget_prepared` has dropped them on the server the connection must
    // not run another pipeline.
    bool prepared_in_doubt() const { return prepared_in_doubt_; }
    static constexpr const char* forget_prepared_sql = "DEALLOCATE ALL";
    void forget_prepared();
    // For a caller that ran `forget_prepared_sql` itself.
    void prepared_forgotten() { prepared_in_doubt_ = false; }
    // Once no round trip is pending any more.
    void leave_pipeline();
    pg_conn* raw() { return conn_; }
    // Takes over a connection opened elsewhere (e.g. without blocking).
    explicit PgConnection(pg_conn* conn);

private:
    friend class PgPipeline;
    // The prepared name of `sql`, preparing it in the pipeline when new; empty
    // when the cache is full (the statement then runs unnamed).
    std::string prepared_name(const PgStatement& statement, std::vector<bool>& sent_prepare);

    pg_conn* conn_;
    pg_cancel* cancel_;
    std::unordered_map<std::string, std::string> prepared_;
    bool prepared_in_doubt_ = false;
};

class PgPool {
public:
    PgPool(std::string conninfo, int size);

    class Lease {
    public:
        Lease(PgPool& pool, std::unique_ptr<PgConnection> conn) : pool_(&pool), conn_(std::move(conn)) {}
        Lease(Lease&&) = default;
        ~Lease();
        PgConnection& operator*() { return *conn_; }
        PgConnection* operator->() { return conn_.get(); }

    private:
        PgPool* pool_;
        std::unique_ptr<PgConnection> conn_;
    };

    std::expected<Lease, std::string> acquire();
    // Cancels what every leased connection runs (the server stopping after its grace time).
    void cancel_running();

private:
    void release(std::unique_ptr<PgConnection> conn);

    std::string conninfo_;
    int size_;
    int open_ = 0;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    std::set<PgConnection*> leased_;
    std::mutex mutex_;
    std::condition_variable available_;
};

}  // namespace plinthwick::backend
