#pragma once

#include <cstdint>
#include <span>

#include "shell/assets.hpp"

namespace plinthwick::app {

// The built web UI compressed into the executable (generated at build time).
std::span<const shell::EmbeddedAsset> embedded_assets();

}  // namespace plinthwick::app
