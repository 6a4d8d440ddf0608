#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ipc/arg_types.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::ipc {

// Where a command's body runs: on the main thread inside the dispatcher call
// (Sync), as a task of the async runtime (Async), or on the runtime's blocking
// pool because it waits (AsyncBlocking).
enum class Mode { Sync, Async, AsyncBlocking };

struct ArgSpec {
    std::string key;
    ArgType type;
    bool optional = false;
};

struct CommandSpec {
    std::string name;
    Mode mode;
    std::vector<ArgSpec> args;
};

struct Command {
    CommandSpec spec;
    // Empty until the owning subsystem binds it; an unbound command answers
    // that it is not available yet.
    CommandBody body;
};

// The fixed set of IPC commands the pages may invoke. Subsystems attach their
// bodies with bind(); the names and argument declarations never change at run
// time.
class CommandTable {
public:
    // Every command of the application, none bound yet.
    static CommandTable standard();

    explicit CommandTable(std::vector<CommandSpec> specs);

    // Attaches the body of a declared command. Binding a name that is not
    // declared, or binding one twice, is a programming error: it ends the
    // process at start-up with a message naming the command.
    void bind(std::string_view name, CommandBody body);

    const Command* find(std::string_view name) const;
    std::size_t size() const { return commands_.size(); }
    // In declaration order.
    const std::vector<Command>& commands() const { return commands_; }
    std::vector<std::string> unbound_names() const;

private:
    std::vector<Command> commands_;
    std::unordered_map<std::string_view, std::size_t> by_name_;
};

}  // namespace plinthwick::ipc
