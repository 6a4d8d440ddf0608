#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/event_names.hpp"
#include "common/event_sink.hpp"
#include "common/json.hpp"

struct sqlite3;

namespace plinthwick::store {

inline constexpr std::string_view database_file_name = "plinthwick.sqlite";
inline constexpr std::string_view changed_event = events::persistent_storage_changed;
inline constexpr std::string_view conflict_text =
    "Il dato è stato aggiornato da un'altra finestra. Riapri la vista prima di salvarlo.";
inline constexpr std::string_view poisoned_text = "poisoned lock: another task failed inside";

// One successful write: the key, its new value (none when deleted) and the
// global revision after it. Also the payload of the change event.
struct Change {
    std::string key;
    std::optional<std::string> value;
    std::int64_t revision = 0;

    Json to_json() const;
};

// The local key/value store shared by every window: one SQLite connection in
// WAL mode behind one lock, a global revision bumped by every write, and a
// change event sent to every window while the lock is still held, so windows
// see changes announced strictly in revision order.
class PersistentStorage {
public:
    // Creates the data folder with its parents, opens the database in it and
    // makes sure the schema exists.
    static std::expected<std::unique_ptr<PersistentStorage>, std::string> install(const std::filesystem::path& data_dir,
                                                                                  EventSink& events);

    ~PersistentStorage();
    PersistentStorage(const PersistentStorage&) = delete;
    PersistentStorage& operator=(const PersistentStorage&) = delete;

    // {"entries": {key: value, ...}, "revision": n}
    std::expected<Json, std::string> load();
    std::expected<std::optional<std::string>, std::string> read(std::string_view key);
    // Upserts a value, or deletes the key when none is given.
    std::expected<Change, std::string> write(std::string_view key, const std::optional<std::string>& value);
    // Writes only when the current value equals `expected` (none = absent);
    // otherwise answers the conflict text and changes nothing.
    std::expected<Change, std::string> compare_write(std::string_view key, const std::optional<std::string>& expected,
                                                     const std::string& value);
    std::expected<std::int64_t, std::string> revision();

private:
    PersistentStorage(sqlite3* db, EventSink& events);

    // Runs `operation` under the lock. An exception escaping it marks the
    // lock failed for the rest of the process and is passed on.
    template <typename Result>
    Result locked(const std::function<Result()>& operation);

    std::expected<std::int64_t, std::string> read_revision();
    std::expected<std::optional<std::string>, std::string> read_value(std::string_view key);
    std::expected<void, std::string> upsert(std::string_view key, const std::string& value);
    std::expected<void, std::string> execute(const char* sql);
    std::string rollback_with(std::string error);

    sqlite3* db_;
    EventSink& events_;
    std::mutex mutex_;
    bool poisoned_ = false;
};

}  // namespace plinthwick::store
