// Tray icons built by a page (tray.*).
#include "shell/shell.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

void Shell::register_tray_operations() {}

void Shell::close_trays(const std::string&) {}

}  // namespace plinthwick::shell
