#pragma once

#include <string_view>

namespace plinthwick::app {

// Ids of the tray's own menu items, which the tray handles itself:
// "tray-open", "tray-quit", "tray-tobbin", and "tray-project:" followed by an
// id that is not blank.
bool is_tray_menu_id(std::string_view id);

}  // namespace plinthwick::app
