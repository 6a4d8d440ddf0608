#pragma once

// A notification as a page asks for it (notification.notify and the entries
// of notification.batch), read from the operation's arguments.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "common/json.hpp"

namespace plinthwick::shell {

using WallClock = std::chrono::system_clock;

struct NotificationRequest {
    std::optional<std::int64_t> id;  // none: the shell assigns one
    std::string title;
    std::string body;
    std::string icon;  // a theme icon name or a file path
    std::string channel_id;
    std::string action_type_id;
    bool silent = false;
    Json group;  // given back as they came
    Json extra;
    Json schedule;
    std::optional<WallClock::time_point> at;  // when the page scheduled it for later
};

// Wrongly typed members throw (the dispatcher's "Argomenti non validi" text);
// values the desktop cannot honour are an Italian sentence.
std::expected<NotificationRequest, std::string> parse_notification(const Json& args);

// What the shell gives back for a notification (getActive, getPending, listeners).
Json describe(const NotificationRequest& request, std::int64_t id);

}  // namespace plinthwick::shell
