#pragma once

// The desktop notifications the web UI raises (desktop_notify), and where a
// click on one of them may lead.
#include <functional>
#include <string_view>

#include "common/json.hpp"
#include "ipc/command_table.hpp"
#include "shell/shell.hpp"

namespace plinthwick::app {

// The persona's updates, or a calendar event's room on the dashboard.
bool is_notification_target(std::string_view href);

// {title, body, href?}: posts it; a click on it leads to the href when that
// is a notification target: `restore_main` brings the main window forward and
// every window hears "desktop-notification-open" with the href.
ipc::CommandResult desktop_notify(shell::Shell& shell, const Json& args, std::function<void()> restore_main);

// Binds desktop_notify; `shell` must outlive the table's use.
void bind_notify_commands(ipc::CommandTable& table, shell::Shell& shell, std::function<void()> restore_main);

}  // namespace plinthwick::app
