#pragma once

#include <expected>
#include <string>

#include "common/json.hpp"
#include "ipc/command_table.hpp"

namespace plinthwick::ipc {

// Checks a call's argument object against the command's declared arguments,
// in declaration order; the first argument that cannot be read decides the
// rejection text. Keys nobody declares are ignored.
std::expected<void, std::string> read_arguments(const CommandSpec& spec, const Json& args);

}  // namespace plinthwick::ipc
