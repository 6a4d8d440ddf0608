#pragma once

#include <functional>
#include <span>

#include "shell/assets.hpp"

namespace plinthwick::app {

// The application's entry: builds and runs it; never returns while it lives.
// `assets` is the embedded web UI the windows are served from.
[[noreturn]] void run(std::span<const shell::EmbeddedAsset> (*assets)());

}  // namespace plinthwick::app
