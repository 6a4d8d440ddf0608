#pragma once

#include <expected>
#include <string>

#include "shell/shell.hpp"
#include "shell/window_config.hpp"

namespace plinthwick::app {

// The persona window "desktop-avatar" as it starts: 128 x 148, undecorated,
// above the other windows and on every workspace, its page at
// "/desktop-avatar". It is see-through only where a compositor draws it;
// without one it is opaque (the page's background shows as the web view's
// plain one).
shell::WindowConfig persona_window_config(bool composited);

// Builds the persona window at the bottom right of the primary monitor's
// work area. Without a primary monitor (as on some Wayland desktops) the
// window system places it; on Wayland the compositor places it anyway.
std::expected<void, std::string> install_persona_window(shell::Shell& shell);

}  // namespace plinthwick::app
