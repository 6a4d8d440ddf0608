#pragma once

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.hpp"
#include "ipc/command_error.hpp"

namespace plinthwick::shell {

struct ShellWindow;

// The page operations the shell serves, by name. The shell and each of its
// facilities register the operations they serve; the shell runs them after
// the capability check. Main thread only.
class OperationTable {
public:
    using Result = std::expected<Json, std::string>;
    using Operation = std::function<Result(ShellWindow& caller, const Json& args)>;
    using Done = std::function<void(std::expected<Json, ipc::CommandError>)>;
    // An operation that answers later (a dialog), never blocking the main loop.
    using AsyncOperation = std::function<void(ShellWindow& caller, const Json& args, Done done)>;

    // A later registration of the same name takes the place of the earlier one.
    void add(std::string name, Operation operation) { sync_[std::move(name)] = std::move(operation); }
    void add_async(std::string name, AsyncOperation operation) { async_[std::move(name)] = std::move(operation); }

    // Null when no such operation is registered.
    const Operation* find(std::string_view name) const {
        auto found = sync_.find(name);
        return found == sync_.end() ? nullptr : &found->second;
    }
    const AsyncOperation* find_async(std::string_view name) const {
        auto found = async_.find(name);
        return found == async_.end() ? nullptr : &found->second;
    }
    bool contains(std::string_view name) const { return find(name) || find_async(name); }

private:
    std::map<std::string, Operation, std::less<>> sync_;
    std::map<std::string, AsyncOperation, std::less<>> async_;
};

}  // namespace plinthwick::shell
