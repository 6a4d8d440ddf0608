/*
 * Tells the tray's menu ids from the rest, so that Application::handle_menu_event ignores them.
 */
#include "app/menu_events.hpp"

namespace plinthwick::app {

bool is_tray_menu_id(std::string_view id) {
    if (id == "tray-open" || id == "tray-quit" || id == "tray-tobbin") return true;
    constexpr std::string_view project_prefix = "tray-project:";
    if (!id.starts_with(project_prefix)) return false;
    auto project = id.substr(project_prefix.size());
    // "tray-project:a" counts; "tray-project: " leaves only a space and does not.
    return project.find_first_not_of(" \t\r\n\v\f") != std::string_view::npos;
}

}  // namespace plinthwick::app
