/*
 * Exercises the store against real database files in a temporary folder, with a sink that records
 * the announced changes. The fixture gives each test an empty store, and reopen closes and
 * installs it again on the same file. The tests compare three views of a write: the returned
 * change, the recorded event and what a later read finds. Others kill a writer process, race
 * several threads, and send commands through the dispatcher to check how arguments are read.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "store/persistent_storage.hpp"
#include "store/store_commands.hpp"

namespace plinthwick::store {
namespace {

// Locks because writers on several threads may reach it; tests read changes directly once the
// writers are done. A call to emit_to fails the test, since changes must go to all windows.
struct RecordingSink : EventSink {
    std::mutex mutex;
    std::vector<Json> changes;
    void emit_all(std::string_view event, const Json& payload) override {
        std::lock_guard lock(mutex);
        EXPECT_EQ(event, changed_event);
        changes.push_back(payload);
    }
    void emit_to(std::string_view, std::string_view, const Json&) override { ADD_FAILURE() << "emit_to"; }
};

class StorageTest : public ::testing::Test {
protected:
    // Process id and test name together keep tests that run at the same time in separate folders.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("plinthwick-store-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    RecordingSink sink;
    std::unique_ptr<PersistentStorage> storage;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        reopen();
    }
    void TearDown() override {
        storage.reset();
        std::filesystem::remove_all(dir);
    }
    void reopen() {
        // The old connection is closed before the new one opens, so a test sees what reached the
        // file and not state held in memory.
        storage.reset();
        // Neither "nested" nor "folder" exists at first, so each SetUp also checks that install
        // creates parent folders.
        auto installed = PersistentStorage::install(dir / "nested" / "folder", sink);
        ASSERT_TRUE(installed) << installed.error();
        storage = std::move(*installed);
    }
};

TEST_F(StorageTest, NewDatabaseIsEmptyAtRevisionZeroInWalMode) {
    EXPECT_EQ(*storage->load(), (Json{{"entries", Json::object()}, {"revision", 0}}));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "nested/folder/plinthwick.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // WAL mode is recorded in the database file, so this separate connection sees it without
    // having run the schema batch.
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(StorageTest, EveryWriteBumpsTheGlobalRevisionAndAnnouncesTheSameChange) {
    auto first = storage->write("a", "1");
    auto second = storage->write("b", "2");
    auto overwrite = storage->write("a", "3");
    // Deleting a key that was never stored still counts as a write: it takes revision 4, and the
    // real delete after it takes 5.
    auto delete_missing = storage->write("never-there", std::nullopt);
    auto delete_existing = storage->write("b", std::nullopt);
    ASSERT_TRUE(first && second && overwrite && delete_missing && delete_existing);

    std::vector<Json> answers = {first->to_json(), second->to_json(), overwrite->to_json(), delete_missing->to_json(),
                                 delete_existing->to_json()};
    EXPECT_EQ(answers[0], (Json{{"key", "a"}, {"value", "1"}, {"revision", 1}}));
    EXPECT_EQ(answers[3], (Json{{"key", "never-there"}, {"value", nullptr}, {"revision", 4}}));
    EXPECT_EQ(answers[4], (Json{{"key", "b"}, {"value", nullptr}, {"revision", 5}}));
    EXPECT_EQ(sink.changes, answers);

    EXPECT_EQ(*storage->read("a"), "3");
    EXPECT_EQ(*storage->read("b"), std::nullopt);
    EXPECT_EQ(*storage->load(), (Json{{"entries", {{"a", "3"}}}, {"revision", 5}}));
}

TEST_F(StorageTest, CompareWriteMatchesOnlyTheExactCurrentValue) {
    struct Case {
        std::optional<std::string> current;
        std::optional<std::string> expected;
        bool matches;
    };
    // Covers absent against empty, letter case and a trailing space. Each case uses its own key,
    // k0 to k7, so an earlier result cannot serve as a later case's current value.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, true}, {std::nullopt, "", false},
        {std::nullopt, "x", false},         {"Value", "Value", true},
        {"Value", "value", false},          {"Value", "Value ", false},
        {"Value", std::nullopt, false},     {"", "", true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        auto key = "k" + std::to_string(i);
        if (c.current) {
            ASSERT_TRUE(storage->write(key, *c.current));
        }
        auto before = *storage->revision();
        // The preparing write above was announced too; clearing leaves only what compare_write
        // sends.
        sink.changes.clear();
        auto result = storage->compare_write(key, c.expected, "new");
        if (c.matches) {
            ASSERT_TRUE(result) << i << ": " << result.error();
            EXPECT_EQ(result->revision, before + 1);
            EXPECT_EQ(sink.changes, std::vector<Json>{result->to_json()});
            EXPECT_EQ(*storage->read(key), "new");
        } else {
            ASSERT_FALSE(result) << i;
            EXPECT_EQ(result.error(), conflict_text);
            EXPECT_EQ(*storage->revision(), before);
            EXPECT_TRUE(sink.changes.empty());
            EXPECT_EQ(*storage->read(key), c.current);
        }
    }
}

TEST_F(StorageTest, SecondCompareWriteWithTheSameExpectationConflicts) {
    ASSERT_TRUE(storage->write("layout", "v1"));
    EXPECT_TRUE(storage->compare_write("layout", "v1", "v2"));
    // The first call already replaced v1 with v2, so this one finds its expectation outdated. The
    // revision stays at 2: one write and one successful compare.
    auto second = storage->compare_write("layout", "v1", "v3");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), conflict_text);
    EXPECT_EQ(*storage->revision(), 2);
    EXPECT_EQ(*storage->read("layout"), "v2");
}

TEST_F(StorageTest, ReopeningKeepsEntriesAndContinuesTheRevision) {
    ASSERT_TRUE(storage->write("a", "1"));
    ASSERT_TRUE(storage->write("b", "2"));
    reopen();
    EXPECT_EQ(*storage->load(), (Json{{"entries", {{"a", "1"}, {"b", "2"}}}, {"revision", 2}}));
    EXPECT_EQ(storage->write("c", "3")->revision, 3);
}

// A writer process killed at some point of its writes: the store reopens at
// a revision it had committed, with the value written at that revision.
TEST_F(StorageTest, AWriterKilledMidWriteLeavesTheLastCommittedRevision) {
    // Closed before the fork, because a SQLite connection must not be carried into a child
    // process.
    storage.reset();
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(reports[0]);
        RecordingSink quiet;
        auto opened = PersistentStorage::install(dir / "nested" / "folder", quiet);
        if (!opened) ::_exit(2);
        // Over 4 KB per value gives each write more bytes for the kill to interrupt. The filler
        // holds no digit, so the number before it can be cut out again.
        std::string padding(4096, 'x');
        for (;;) {
            auto revision = (*opened)->revision();
            if (!revision) ::_exit(3);
            // The value names the revision this write is about to get: at revision 7 it stores "8"
            // plus padding. Value and counter can then be checked against each other after the
            // kill.
            auto written = (*opened)->write("counter", std::to_string(*revision + 1) + padding);
            if (!written) ::_exit(3);
            std::int64_t committed = written->revision;
            // Reported only after the commit, so any number the parent receives must survive.
            // _exit leaves the child without running the test framework's cleanup inherited from
            // the parent.
            if (::write(reports[1], &committed, sizeof committed) != sizeof committed) ::_exit(4);
        }
    }
    ::close(reports[1]);
    // With the parent's copy of the write end closed, read returns 0 if the child exits early, so
    // the loop ends instead of hanging. Otherwise it stops once revision 300 is reported.
    std::int64_t last = 0;
    for (std::int64_t committed = 0;
         last < 300 && ::read(reports[0], &committed, sizeof committed) == sizeof committed;)
        last = committed;
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::close(reports[0]);
    // An exit with code 2, 3 or 4 means the child met an error itself, and then nothing was
    // interrupted.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

    reopen();
    auto revision = storage->revision();
    ASSERT_TRUE(revision) << revision.error();
    // the writer may have committed more than it could report before it died
    EXPECT_GE(*revision, last);
    auto value = storage->read("counter");
    ASSERT_TRUE(value && value->has_value());
    const std::string& text = **value;
    // For "301xxx…" the part before the first x is "301", which must equal the stored counter; a
    // mismatch would mean that only half of a transaction survived.
    EXPECT_EQ(text.substr(0, text.find('x')), std::to_string(*revision));
    EXPECT_EQ(storage->write("after", "1")->revision, *revision + 1);
}

TEST_F(StorageTest, ConcurrentWritersAreAnnouncedInRevisionOrder) {
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // w is captured by value because the loop changes it while the threads run; each thread
        // writes its own key.
        writers.emplace_back([&, w] {
            for (int i = 0; i < 50; ++i) ASSERT_TRUE(storage->write("w" + std::to_string(w), std::to_string(i)));
        });
    }
    for (auto& writer : writers) writer.join();
    ASSERT_EQ(sink.changes.size(), 200u);
    for (std::size_t i = 0; i < sink.changes.size(); ++i) {
        // Four threads with 50 writes each give revisions 1 to 200. Position i must hold i + 1,
        // which fails if an event is sent after the lock is released and overtaken by another.
        EXPECT_EQ(sink.changes[i]["revision"], static_cast<std::int64_t>(i + 1));
    }
}

TEST_F(StorageTest, UnopenableLocationFailsInstall) {
    std::filesystem::create_directories(dir);
    std::filesystem::create_directory(dir / "plinthwick.sqlite");  // a folder where the file should be
    // The folder itself exists, so creating it succeeds and the failure comes from opening the
    // database.
    auto installed = PersistentStorage::install(dir, sink);
    ASSERT_FALSE(installed);
    EXPECT_FALSE(installed.error().empty());
}

TEST_F(StorageTest, CommandsReadTheirArgumentsAsDeclared) {
    auto table = ipc::CommandTable::standard();
    bind_store_commands(table, *storage);
    ipc::TaskRuntime runtime;
    ipc::Dispatcher dispatcher(table, runtime);
    auto call = [&](const char* name, Json args) {
        // Starts as an error, so a command that has not replied by the time dispatch returns shows
        // up as "no reply".
        ipc::CommandResult answer = std::unexpected(std::string("no reply"));
        EXPECT_TRUE(dispatcher.dispatch(
            {name, std::move(args), "main", {}, [&](ipc::CommandResult r) { answer = std::move(r); }}));
        return answer;
    };
    EXPECT_EQ(std::get<Json>(*call("persistent_storage_write", {{"key", "k"}, {"value", "v"}}))["revision"], 1);
    EXPECT_EQ(std::get<Json>(*call("persistent_storage_read", {{"key", "k"}})), "v");
    // compare-write with "expected" missing means "absent": k exists, so it conflicts
    EXPECT_EQ(call("persistent_storage_compare_write", {{"key", "k"}, {"value", "w"}}).error(), conflict_text);
    // Takes revision 2, since the rejected compare before it did not raise the counter; the delete
    // that follows therefore gets 3.
    EXPECT_TRUE(call("persistent_storage_compare_write", {{"key", "k"}, {"expected", "v"}, {"value", "w"}}));
    // a missing "value" deletes
    EXPECT_EQ(std::get<Json>(*call("persistent_storage_write", {{"key", "k"}})),
              (Json{{"key", "k"}, {"value", nullptr}, {"revision", 3}}));
    EXPECT_EQ(std::get<Json>(*call("persistent_storage_load", nullptr)),
              (Json{{"entries", Json::object()}, {"revision", 3}}));
}

}  // namespace
}  // namespace plinthwick::store
