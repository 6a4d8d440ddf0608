#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/json.hpp"
#include "ipc/command_body.hpp"
#include "ipc/command_table.hpp"
#include "ipc/task_runtime.hpp"

namespace plinthwick::ipc {

// Makes the channel object a page passed as an argument ({"__plinthwickChannel": id}).
using ChannelFactory = std::function<std::shared_ptr<Channel>(std::uint64_t id)>;

// One call from a page, as the shell hands it over.
struct Invoke {
    std::string command;
    Json args;
    std::string window_label;
    ChannelFactory make_channel;
    Reply reply;
};

// Matches a call against the command table, checks its arguments and runs the
// body on the thread its mode says. It keeps no state between calls.
class Dispatcher {
public:
    Dispatcher(const CommandTable& table, TaskRuntime& runtime);

    // False when the name is none of the commands; the caller then rejects the
    // call itself and `invoke.reply` is left unused. When true, the reply has
    // been given (mode S) or will be given when the task ends.
    bool dispatch(Invoke invoke);

private:
    const CommandTable& table_;
    TaskRuntime& runtime_;
};

}  // namespace plinthwick::ipc
