#pragma once

#include <utility>

#include "agent/reply_channel.hpp"
#include "ipc/command_body.hpp"

namespace plinthwick::agent {

// The agent host's reply as a command's answer: its result unchanged, or its
// error text as the rejection.
inline ipc::CommandResult answered(Reply reply) {
    if (!reply) return std::unexpected(reply.error());
    return ipc::CommandValue{std::move(*reply)};
}

}  // namespace plinthwick::agent
