#pragma once

#include "shell/window_config.hpp"

namespace plinthwick::app {

// The configured window "main": not created automatically (the setup hook
// builds it), invisible until its page has first loaded.
shell::WindowConfig main_window_config();

}  // namespace plinthwick::app
