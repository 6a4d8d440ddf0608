/*
 * Keeps string pairs in a SQLite table next to one counter that rises with each committed write.
 * install opens the connection and prepares the schema; afterwards the public calls go through
 * locked, which serialises them on one mutex and refuses them once an exception has escaped. A
 * write is one transaction: change the row, raise the counter, commit, then announce the change
 * with the mutex still held. The private helpers take no lock themselves, so they may run only
 * inside locked. Failures travel as message strings, and rollback_with ends a half-done
 * transaction on the way out.
 */
#include "store/persistent_storage.hpp"

#include <sqlite3.h>

#include <system_error>

namespace plinthwick::store {

namespace {

// Runs at each install, so its statements must tolerate an existing database. INSERT OR IGNORE
// leaves a stored counter alone: a file closed at revision 5 reopens at 5, not 0. The CHECK and
// the primary key together allow only one row. The synchronous setting belongs to the connection,
// so each opening has to set it again.
constexpr const char* schema_batch =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;\n"
    "            CREATE TABLE IF NOT EXISTS local_entries (\n"
    "                key TEXT PRIMARY KEY NOT NULL,\n"
    "                value TEXT NOT NULL\n"
    "            ) STRICT;\n"
    "            CREATE TABLE IF NOT EXISTS storage_revision (id INTEGER PRIMARY KEY CHECK(id = 1), revision "
    "INTEGER NOT NULL) STRICT;\n"
    "            INSERT OR IGNORE INTO storage_revision VALUES (1, 0);";

constexpr const char* select_all_sql = "SELECT key, value FROM local_entries";
constexpr const char* select_value_sql = "SELECT value FROM local_entries WHERE key = ?1";
constexpr const char* upsert_sql =
    "INSERT INTO local_entries(key, value) VALUES (?1, ?2)\n"
    "            ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* delete_sql = "DELETE FROM local_entries WHERE key = ?1";
constexpr const char* bump_sql = "UPDATE storage_revision SET revision = revision + 1 WHERE id = 1";
constexpr const char* revision_sql = "SELECT revision FROM storage_revision WHERE id = 1";

// A statement prepared for one call and finalised at its end.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // Only the first statement of the text is compiled, so a batch such as the schema needs
        // sqlite3_exec instead.
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    // The message belongs to the connection, not to this statement; read it before another SQLite
    // call on db_ replaces it.
    std::string error() const { return sqlite3_errmsg(db_); }
    sqlite3_stmt* get() const { return statement_; }

    bool bind_text(int index, std::string_view text) {
        // The explicit length means the view needs no terminating zero, and SQLITE_TRANSIENT makes
        // SQLite copy the bytes, so the view need not outlive this call.
        return sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    int step() { return sqlite3_step(statement_); }

    std::string column_text(int index) const {
        // The text is fetched before its byte count, so the count refers to the UTF-8 form. A NULL
        // column gives a null pointer and a count of 0, hence an empty string.
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

std::expected<void, std::string> run_to_end(Statement& statement) {
    if (!statement.ok()) return std::unexpected(statement.error());
    int code;
    while ((code = statement.step()) == SQLITE_ROW) {
    }
    if (code != SQLITE_DONE) return std::unexpected(statement.error());
    return {};
}

}  // namespace

Json Change::to_json() const {
    return Json{{"key", key}, {"value", value ? Json(*value) : Json(nullptr)}, {"revision", revision}};
}

std::expected<std::unique_ptr<PersistentStorage>, std::string> PersistentStorage::install(
    const std::filesystem::path& data_dir, EventSink& events) {
    std::error_code error;
    std::filesystem::create_directories(data_dir, error);
    if (error) {
        return std::unexpected("Impossibile creare la cartella dei dati " + data_dir.string() + ": " + error.message());
    }
    auto path = (data_dir / database_file_name).string();
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so using db_ outside mutex_ from
    // several threads would be a data race.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which must be closed. The message is copied
        // first because it lives in that handle; closing a null handle does nothing.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return std::unexpected("Impossibile aprire " + path + ": " + message);
    }
    char* batch_error = nullptr;
    if (sqlite3_exec(db, schema_batch, nullptr, nullptr, &batch_error) != SQLITE_OK) {
        std::string message = batch_error ? batch_error : sqlite3_errmsg(db);
        sqlite3_free(batch_error);
        sqlite3_close(db);
        return std::unexpected(message);
    }
    return std::unique_ptr<PersistentStorage>(new PersistentStorage(db, events));
}

PersistentStorage::PersistentStorage(sqlite3* db, EventSink& events) : db_(db), events_(events) {}

PersistentStorage::~PersistentStorage() {
    // sqlite3_close refuses while prepared statements remain. Each Statement is local to one call,
    // so none is left by now.
    sqlite3_close(db_);
}

// Errors returned as values leave the store usable; only an exception sets poisoned_. The mutex is
// not recursive, so an operation, or an event sink called from it, must not enter a public method
// of the same store on this thread.
template <typename Result>
Result PersistentStorage::locked(const std::function<Result()>& operation) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::unexpected(std::string(poisoned_text));
    try {
        return operation();
    } catch (...) {
        poisoned_ = true;
        throw;
    }
}

std::expected<Json, std::string> PersistentStorage::load() {
    return locked<std::expected<Json, std::string>>([&]() -> std::expected<Json, std::string> {
        Statement all(db_, select_all_sql);
        if (!all.ok()) return std::unexpected(all.error());
        Json entries = Json::object();
        int code;
        while ((code = all.step()) == SQLITE_ROW) {
            entries[all.column_text(0)] = all.column_text(1);
        }
        if (code != SQLITE_DONE) return std::unexpected(all.error());
        // Read under the same lock as the rows, so no write through this object can fall between
        // the entries and their revision.
        auto revision = read_revision();
        if (!revision) return std::unexpected(revision.error());
        return Json{{"entries", std::move(entries)}, {"revision", *revision}};
    });
}

std::expected<std::optional<std::string>, std::string> PersistentStorage::read(std::string_view key) {
    using Result = std::expected<std::optional<std::string>, std::string>;
    return locked<Result>([&] { return read_value(key); });
}

std::expected<std::int64_t, std::string> PersistentStorage::revision() {
    using Result = std::expected<std::int64_t, std::string>;
    return locked<Result>([&] { return read_revision(); });
}

std::expected<Change, std::string> PersistentStorage::write(std::string_view key,
                                                            const std::optional<std::string>& value) {
    using Result = std::expected<Change, std::string>;
    return locked<Result>([&]() -> Result {
        if (auto begun = execute("BEGIN DEFERRED"); !begun) return std::unexpected(begun.error());
        if (value) {
            if (auto written = upsert(key, *value); !written) return std::unexpected(rollback_with(written.error()));
        } else {
            Statement remove(db_, delete_sql);
            if (!remove.ok() || !remove.bind_text(1, key)) return std::unexpected(rollback_with(remove.error()));
            if (auto removed = run_to_end(remove); !removed) return std::unexpected(rollback_with(removed.error()));
        }
        // Sits after both branches, so a delete raises the counter too, even when the key was
        // absent. Being in the same transaction, the row and the counter change together or not at
        // all.
        if (auto bumped = execute(bump_sql); !bumped) return std::unexpected(rollback_with(bumped.error()));
        // Reading before COMMIT already sees this transaction's own bump, and a failure here can
        // still undo the write.
        auto revision = read_revision();
        if (!revision) return std::unexpected(rollback_with(revision.error()));
        if (auto committed = execute("COMMIT"); !committed) return std::unexpected(rollback_with(committed.error()));
        Change change{std::string(key), value, *revision};
        // Sent only after COMMIT, so windows never hear of a change that was rolled back.
        events_.emit_all(changed_event, change.to_json());
        return change;
    });
}

std::expected<Change, std::string> PersistentStorage::compare_write(std::string_view key,
                                                                    const std::optional<std::string>& expected,
                                                                    const std::string& value) {
    using Result = std::expected<Change, std::string>;
    return locked<Result>([&]() -> Result {
        if (auto begun = execute("BEGIN DEFERRED"); !begun) return std::unexpected(begun.error());
        auto current = read_value(key);
        if (!current) return std::unexpected(rollback_with(current.error()));
        // Comparing optionals keeps absent and empty apart: no expectation matches only a missing
        // key, while an expected "" matches only a stored "". The check shares a transaction with
        // the upsert, so the compared value is the one being replaced.
        if (*current != expected) return std::unexpected(rollback_with(std::string(conflict_text)));
        if (auto written = upsert(key, value); !written) return std::unexpected(rollback_with(written.error()));
        if (auto bumped = execute(bump_sql); !bumped) return std::unexpected(rollback_with(bumped.error()));
        if (auto committed = execute("COMMIT"); !committed) return std::unexpected(rollback_with(committed.error()));
        // The value is committed; a failing read of the revision is still an
        // error for the caller, and no event goes out without a revision.
        auto revision = read_revision();
        if (!revision) return std::unexpected(revision.error());
        Change change{std::string(key), value, *revision};
        events_.emit_all(changed_event, change.to_json());
        return change;
    });
}

std::expected<std::int64_t, std::string> PersistentStorage::read_revision() {
    Statement select(db_, revision_sql);
    if (!select.ok()) return std::unexpected(select.error());
    if (select.step() != SQLITE_ROW) return std::unexpected(select.error());
    return sqlite3_column_int64(select.get(), 0);
}

std::expected<std::optional<std::string>, std::string> PersistentStorage::read_value(std::string_view key) {
    Statement select(db_, select_value_sql);
    if (!select.ok() || !select.bind_text(1, key)) return std::unexpected(select.error());
    int code = select.step();
    // Finishing without a row means the key is absent, which is a success with an empty optional
    // and not an error.
    if (code == SQLITE_DONE) return std::optional<std::string>();
    if (code != SQLITE_ROW) return std::unexpected(select.error());
    return std::optional<std::string>(select.column_text(0));
}

std::expected<void, std::string> PersistentStorage::upsert(std::string_view key, const std::string& value) {
    Statement insert(db_, upsert_sql);
    if (!insert.ok() || !insert.bind_text(1, key) || !insert.bind_text(2, value)) {
        return std::unexpected(insert.error());
    }
    return run_to_end(insert);
}

std::expected<void, std::string> PersistentStorage::execute(const char* sql) {
    Statement statement(db_, sql);
    return run_to_end(statement);
}

std::string PersistentStorage::rollback_with(std::string error) {
    // SQLite ends the transaction by itself on some errors, and a ROLLBACK would then fail.
    // Autocommit is off only while a transaction is open. The error was passed by value, so the
    // rollback cannot overwrite its text.
    if (!sqlite3_get_autocommit(db_)) execute("ROLLBACK");
    return error;
}

}  // namespace plinthwick::store
