/*
 * Exposes the store as four named commands that turn JSON arguments into storage calls and their
 * results back into JSON. Arguments are unpacked before the store takes its lock, so a missing or
 * mistyped one throws without poisoning the store. Both writing commands share change_result for
 * their answer.
 */
#include "store/store_commands.hpp"

namespace plinthwick::store {

namespace {

// An optional string argument: absent or null both mean none.
std::optional<std::string> optional_string(const Json& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || found->is_null()) return std::nullopt;
    return found->get<std::string>();
}

ipc::CommandResult change_result(const std::expected<Change, std::string>& change) {
    if (!change) {
        // The store reports errors only as text, so a conflict is recognised by its exact wording;
        // altering conflict_text on the way would turn it into a plain failure.
        auto code = change.error() == conflict_text ? ipc::ErrorCode::store_conflict : ipc::ErrorCode::failed;
        return std::unexpected(ipc::CommandError(code, change.error()));
    }
    return change->to_json();
}

}  // namespace

void bind_store_commands(ipc::CommandTable& table, PersistentStorage& storage) {
    table.bind("persistent_storage_load", [&storage](const ipc::CommandCall&) -> ipc::CommandResult {
        auto snapshot = storage.load();
        if (!snapshot) return std::unexpected(snapshot.error());
        return *snapshot;
    });
    table.bind("persistent_storage_read", [&storage](const ipc::CommandCall& call) -> ipc::CommandResult {
        auto value = storage.read(call.args.at("key").get_ref<const std::string&>());
        if (!value) return std::unexpected(value.error());
        // The outer level is failure, the inner one absence: a missing key answers null, a stored
        // empty string answers "".
        return *value ? Json(**value) : Json(nullptr);
    });
    table.bind("persistent_storage_write", [&storage](const ipc::CommandCall& call) -> ipc::CommandResult {
        return change_result(
            storage.write(call.args.at("key").get_ref<const std::string&>(), optional_string(call.args, "value")));
    });
    table.bind("persistent_storage_compare_write", [&storage](const ipc::CommandCall& call) -> ipc::CommandResult {
        return change_result(storage.compare_write(call.args.at("key").get_ref<const std::string&>(),
                                                   optional_string(call.args, "expected"),
                                                   call.args.at("value").get<std::string>()));
    });
}

}  // namespace plinthwick::store
