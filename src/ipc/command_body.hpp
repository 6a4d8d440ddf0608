#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json.hpp"
#include "ipc/command_error.hpp"

namespace plinthwick::ipc {

// A reply that the page receives as an ArrayBuffer rather than as JSON.
struct RawBytes {
    std::vector<std::uint8_t> bytes;
};

using CommandValue = std::variant<Json, RawBytes>;

// A body answers with a value or rejects with the error (code and text) the
// page sees.
using CommandResult = std::expected<CommandValue, CommandError>;

// The per-call event channel a page hands to a command (for example the call
// engine's peer events). Thread-safe; messages to a closed page are dropped.
class Channel {
public:
    virtual ~Channel() = default;
    virtual void send(const Json& message) = 0;
};

// Called exactly once per call, from whichever thread finished it; the shell's
// implementation carries the answer to the page on the main thread.
using Reply = std::function<void(CommandResult)>;

struct CommandCall {
    // The argument object, already checked against the command's declared
    // arguments: every required key is present with its declared type, and an
    // optional key is either absent, null (both mean "not given") or typed.
    const Json& args;
    // Label of the window whose page made the call.
    std::string_view window_label;
    // Set when the command declares a channel argument.
    std::shared_ptr<Channel> channel;
    // For a body that finishes its work elsewhere rather than holding its
    // worker through a wait: it takes the reply and answers through it later;
    // once taken, the value the body returns is not sent.
    std::function<Reply()> take_reply;
};

// Runs on the thread the command's mode says: the main thread (S), the async
// runtime (A) or the blocking pool (A+B), so an A+B body may wait.
using CommandBody = std::function<CommandResult(const CommandCall&)>;

}  // namespace plinthwick::ipc
