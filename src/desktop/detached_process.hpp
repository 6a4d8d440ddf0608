#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace plinthwick::desktop {

// The first executable regular file named `program` in the folders of
// `search_path` (PATH syntax; an empty entry is the current folder). A name
// with a slash is taken as it is.
std::optional<std::string> find_program(std::string_view program, std::string_view search_path);

// Starts `program` (found through $PATH) with `argument` as its only
// argument, in a session of its own, standard streams on /dev/null and the
// environment inherited. It is not waited for: it runs as a grandchild that
// the init process adopts, so no zombie stays behind. Fails with the
// system's message when the program cannot be started.
std::expected<void, std::string> start_detached(std::string_view program, const std::string& argument);

}  // namespace plinthwick::desktop
