// Writes per second through persistent_storage_write (dispatcher, argument
// reader, store, change event) against a bare SQLite loop doing the same
// upsert and revision bump in WAL mode with the same durability.
// The ratio is the store's throughput divided by the bare loop's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "ipc/dispatcher.hpp"
#include "store/persistent_storage.hpp"
#include "store/store_commands.hpp"

namespace {

using namespace plinthwick;

// Serialises each payload and discards it, so that the cost of turning a change event into text is
// part of the measurement.
struct NullSink : EventSink {
    void emit_all(std::string_view, const Json& payload) override { benchmark::DoNotOptimize(payload.dump()); }
    void emit_to(std::string_view, std::string_view, const Json&) override {}
};

// Clears what an earlier run may have left and returns the path without creating the folder.
std::filesystem::path fresh_dir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("plinthwick-bench-" + std::to_string(::getpid()) + name);
    std::filesystem::remove_all(dir);
    return dir;
}

void BM_PersistentStorageWrite(benchmark::State& state) {
    auto dir = fresh_dir("store");
    NullSink sink;
    auto storage = std::move(*store::PersistentStorage::install(dir, sink));
    auto table = ipc::CommandTable::standard();
    store::bind_store_commands(table, *storage);
    ipc::TaskRuntime runtime;
    ipc::Dispatcher dispatcher(table, runtime);
    std::int64_t i = 0;
    for (auto _ : state) {
        // The keys go round a set of 100, so the first 100 writes insert and the later ones
        // update. The bare loop uses the same keys and values.
        Json args = {{"key", "key-" + std::to_string(i % 100)}, {"value", "value " + std::to_string(i)}};
        dispatcher.dispatch({"persistent_storage_write", std::move(args), "main", {}, [](ipc::CommandResult r) {
                                 benchmark::DoNotOptimize(r);
                             }});
        ++i;
    }
    state.counters["writes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The store is released before its folder is deleted.
    storage.reset();
    std::filesystem::remove_all(dir);
}

void exec(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void BM_BareSqliteWalInsert(benchmark::State& state) {
    auto dir = fresh_dir("bare");
    std::filesystem::create_directories(dir);
    sqlite3* db = nullptr;
    sqlite3_open((dir / "bare.sqlite").c_str(), &db);
    // In WAL mode, synchronous=FULL syncs the log at every commit, so each round pays for one
    // sync.
    exec(db,
         "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
         "CREATE TABLE local_entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) STRICT;"
         "CREATE TABLE storage_revision (id INTEGER PRIMARY KEY, revision INTEGER NOT NULL) STRICT;"
         "INSERT INTO storage_revision VALUES (1, 0);");
    // Both statements are prepared once, outside the timed loop, so parsing SQL is not counted.
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* bump = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO local_entries(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET "
                       "value = excluded.value",
                       -1, &upsert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE storage_revision SET revision = revision + 1 WHERE id = 1", -1, &bump, nullptr);
    std::int64_t i = 0;
    for (auto _ : state) {
        auto key = "key-" + std::to_string(i % 100);
        auto value = "value " + std::to_string(i);
        // One transaction holds the upsert and the revision bump, so the two cost a single commit.
        exec(db, "BEGIN DEFERRED");
        // SQLITE_TRANSIENT makes SQLite copy the text; the bindings outlast the reset, whereas key
        // and value die at the end of the round.
        sqlite3_bind_text(upsert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(upsert);
        // A statement that has been stepped must be reset before new values can be bound to it in
        // the next round.
        sqlite3_reset(upsert);
        sqlite3_step(bump);
        sqlite3_reset(bump);
        exec(db, "COMMIT");
        ++i;
    }
    state.counters["writes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // sqlite3_close() refuses to close a connection that still has unfinalised statements, so they
    // go first.
    sqlite3_finalize(upsert);
    sqlite3_finalize(bump);
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
}

// Waiting for the disk uses little processor time, so the rates are taken from wall-clock time;
// each benchmark runs for at least two seconds.
BENCHMARK(BM_BareSqliteWalInsert)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PersistentStorageWrite)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
