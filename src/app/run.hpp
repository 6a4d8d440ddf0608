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
// `args` are the command line's arguments after the program name: a link of
// the application's own scheme among them (the desktop entry's %u) is opened.
[[noreturn]] void run(std::span<char*> args, std::span<const shell::EmbeddedAsset> (*assets)(),
                      void (*started)(Application&) = nullptr);

}  // namespace plinthwick::app
