#pragma once

#include <functional>
#include <span>

#include "shell/assets.hpp"

namespace plinthwick::app {

class Application;

// The application's entry: builds and runs it; never returns while it lives.
// `assets` is the embedded web UI the windows are served from. A test build
// passes `started`, called once the application is built and before its run
// loop starts (the shipped executable has none).
[[noreturn]] void run(std::span<const shell::EmbeddedAsset> (*assets)(), void (*started)(Application&) = nullptr);

}  // namespace plinthwick::app
