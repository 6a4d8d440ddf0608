/*
 * Turns the JSON a page sends into a checked NotificationRequest, and a request back into the JSON
 * that describes it to pages. Bad input fails in two ways: shapes tested here come back as an
 * error text, while a missing required key or a wrongly typed field throws from the JSON library.
 * Callers must be ready for both.
 */
#include "shell/notification_request.hpp"

#include <glib.h>

namespace plinthwick::shell {

namespace {

// Absent and null both give an empty string; another non-string value throws.
std::string optional_text(const Json& args, const char* key) {
    auto found = args.find(key);
    return found == args.end() || found->is_null() ? std::string() : found->get<std::string>();
}

Json optional_value(const Json& args, const char* key) {
    auto found = args.find(key);
    return found == args.end() ? Json() : *found;
}

bool present(const Json& args, const char* key) {
    auto found = args.find(key);
    return found != args.end() && !found->is_null();
}

std::expected<WallClock::time_point, std::string> parse_date(const Json& date) {
    // A number is taken as milliseconds since the Unix epoch, so 1500 means one and a half seconds
    // after it.
    if (date.is_number()) {
        return WallClock::time_point(std::chrono::milliseconds(date.get<std::int64_t>()));
    }
    if (!date.is_string()) return std::unexpected(std::string("Data di pianificazione non valida."));
    auto text = date.get<std::string>();
    // A date without an offset is local time, as JavaScript reads it.
    g_autoptr(GTimeZone) local = g_time_zone_new_local();
    // The result is null when the text does not parse, including a date with no time part such as
    // 2030-01-01. Both autoptrs free their objects on either return.
    g_autoptr(GDateTime) parsed = g_date_time_new_from_iso8601(text.c_str(), local);
    if (!parsed) return std::unexpected("Data di pianificazione non valida: " + text);
    // g_date_time_to_unix drops the fraction, so it is added back: 2.5 seconds after the epoch
    // gives 2 * 1000000 + 500000 = 2500000 microseconds.
    auto micros =
        std::chrono::microseconds(g_date_time_to_unix(parsed) * 1'000'000 + g_date_time_get_microsecond(parsed));
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(micros));
}

// {at: <ISO date or ms>} or the plugin form {at: {date, repeating?, allowWhileIdle?}}.
std::expected<WallClock::time_point, std::string> parse_schedule(const Json& schedule) {
    if (!schedule.is_object()) return std::unexpected(std::string("schedule deve essere un oggetto con at."));
    if (present(schedule, "interval") || present(schedule, "every")) {
        return std::unexpected(std::string("Sono supportate solo notifiche pianificate con at."));
    }
    Json at = schedule.at("at");
    if (at.is_object()) {
        if (at.value("repeating", false)) {
            return std::unexpected(std::string("Le notifiche ripetute non sono supportate."));
        }
        // Assignment takes its operand by value, so the date is copied out before the object
        // holding it is replaced.
        at = at.at("date");
    }
    return parse_date(at);
}

}  // namespace

std::expected<NotificationRequest, std::string> parse_notification(const Json& args) {
    if (!args.is_object()) return std::unexpected(std::string("La notifica deve essere un oggetto."));
    NotificationRequest request;
    // A null id counts as none. The integer test refuses 7.0 and "7" but takes 7.
    if (present(args, "id")) {
        if (!args["id"].is_number_integer()) return std::unexpected(std::string("id deve essere un numero intero."));
        request.id = args["id"].get<std::int64_t>();
    }
    request.title = args.at("title").get<std::string>();
    request.body = optional_text(args, "body");
    request.icon = optional_text(args, "icon");
    request.channel_id = optional_text(args, "channelId");
    request.action_type_id = optional_text(args, "actionTypeId");
    // Indexing a const Json is only defined for a key that exists, so present must be tested
    // first.
    request.silent = present(args, "silent") && args["silent"].get<bool>();
    request.group = optional_value(args, "group");
    request.extra = optional_value(args, "extra");
    if (present(args, "schedule")) {
        auto at = parse_schedule(args["schedule"]);
        if (!at) return std::unexpected(at.error());
        // The page's own form is kept beside the parsed time, so describe returns {at: 1500} just
        // as it was sent.
        request.schedule = args["schedule"];
        request.at = *at;
    }
    return request;
}

// The id is a parameter because the request may carry none. Empty texts and null values are left
// out, but body stays even when empty.
Json describe(const NotificationRequest& request, std::int64_t id) {
    Json described = {{"id", id}, {"title", request.title}, {"body", request.body}, {"silent", request.silent}};
    auto add_text = [&](const char* key, const std::string& value) {
        if (!value.empty()) described[key] = value;
    };
    add_text("icon", request.icon);
    add_text("channelId", request.channel_id);
    add_text("actionTypeId", request.action_type_id);
    if (!request.group.is_null()) described["group"] = request.group;
    if (!request.extra.is_null()) described["extra"] = request.extra;
    if (!request.schedule.is_null()) described["schedule"] = request.schedule;
    return described;
}

}  // namespace plinthwick::shell
