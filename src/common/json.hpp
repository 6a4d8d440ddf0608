#pragma once

#include <nlohmann/json.hpp>

namespace plinthwick {

using Json = nlohmann::json;

}  // namespace plinthwick
