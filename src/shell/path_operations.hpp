#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/app_paths.hpp"
#include "common/json.hpp"

namespace plinthwick::shell {

// The page's path operations ("path.join", "path.appDataDir", ...). Nothing
// when `operation` is not one of them.
std::optional<std::expected<Json, std::string>> run_path_operation(std::string_view operation, const Json& args,
                                                                   const AppPaths& paths);

}  // namespace plinthwick::shell
