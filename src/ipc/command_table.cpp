/*
 * Stores the declared commands in a vector and indexes them by name. The constructor fills both
 * once; bind() then puts a body into an entry or ends the process on misuse, while find() hands
 * out a pointer into the vector. Those pointers stay usable as long as the table does, because the
 * vector does not grow after construction.
 */
#include "ipc/command_table.hpp"

#include <cstdio>
#include <cstdlib>

namespace plinthwick::ipc {

namespace {

[[noreturn]] void fail_binding(std::string_view name, const char* why) {
    // The length is passed along because a string_view need not end in a null byte.
    std::fprintf(stderr, "fatal: cannot bind IPC command %.*s: %s\n", static_cast<int>(name.size()), name.data(), why);
    std::abort();
}

}  // namespace

CommandTable::CommandTable(std::vector<CommandSpec> specs) {
    commands_.reserve(specs.size());
    for (auto& spec : specs) {
        commands_.push_back(Command{std::move(spec), {}});
    }
    // Keys view the names stored in commands_, which no longer moves.
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        // emplace keeps the first entry of a repeated name; a later one could be neither found nor
        // bound.
        by_name_.emplace(commands_[i].spec.name, i);
    }
}

void CommandTable::bind(std::string_view name, CommandBody body) {
    auto found = by_name_.find(name);
    if (found == by_name_.end()) fail_binding(name, "no such command");
    auto& command = commands_[found->second];
    if (command.body) fail_binding(name, "already bound");
    if (!body) fail_binding(name, "empty body");
    command.body = std::move(body);
}

const Command* CommandTable::find(std::string_view name) const {
    auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : &commands_[found->second];
}

std::vector<std::string> CommandTable::unbound_names() const {
    std::vector<std::string> names;
    for (const auto& command : commands_) {
        if (!command.body) names.push_back(command.spec.name);
    }
    return names;
}

}  // namespace plinthwick::ipc
