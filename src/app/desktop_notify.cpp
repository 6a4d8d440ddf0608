/*
 * Posts a page's notification through the shell and reacts when it is clicked.
 * bind_notify_commands puts desktop_notify in the command table; desktop_notify checks the texts
 * and hands the shell a click handler that runs later. The href is matched against the allowed
 * targets only in that handler, so a notification with another href is still posted, but clicking
 * it does nothing.
 */
#include "app/desktop_notify.hpp"

#include <string>
#include <utility>

#include "common/event_names.hpp"

namespace plinthwick::app {

namespace {

constexpr std::string_view updates_target = "/tobbin/updates";
constexpr std::string_view event_room_prefix = "/dashboard?eventRoom=";

// A NUL byte would cut the text short on the way to the daemon.
bool has_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

}  // namespace

bool is_notification_target(std::string_view href) {
    // The updates path must match whole, the room path by its start: "/dashboard?eventRoom=42"
    // passes, "/dashboard" does not.
    return href == updates_target || href.starts_with(event_room_prefix);
}

void bind_notify_commands(ipc::CommandTable& table, shell::Shell& shell, std::function<void()> restore_main) {
    table.bind("desktop_notify", [&shell, restore_main = std::move(restore_main)](const ipc::CommandCall& call) {
        // Passes a copy of restore_main, since the command can run again and each click handler
        // keeps its own.
        return desktop_notify(shell, call.args, restore_main);
    });
}

ipc::CommandResult desktop_notify(shell::Shell& shell, const Json& args, std::function<void()> restore_main) {
    auto title = args.at("title").get<std::string>();
    auto body = args.at("body").get<std::string>();
    // A missing or non-string href becomes empty, which matches no target.
    auto href = args.contains("href") && args["href"].is_string() ? args["href"].get<std::string>() : std::string();
    if (has_nul(title)) return std::unexpected(std::string("Titolo notifica non valido"));
    if (has_nul(body)) return std::unexpected(std::string("Testo notifica non valido"));
    if (has_nul(href)) return std::unexpected(std::string("Destinazione notifica non valida"));

    auto open = [&shell, restore_main = std::move(restore_main)](const std::string& clicked) {
        if (!is_notification_target(clicked)) return;
        restore_main();
        shell.emit_all(events::desktop_notification_open, clicked);
    };
    auto posted = shell.notify_desktop(title, body, href, std::move(open));
    if (!posted) return std::unexpected(posted.error());
    return Json(nullptr);
}

}  // namespace plinthwick::app
