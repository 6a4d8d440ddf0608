/*
 * Turns database failures into the REST layer's error answers. A PgError becomes a RestError,
 * whose status is chosen from its SQLSTATE and, for one code, from whether the caller is
 * authenticated; the record is then written out as a JSON response with its headers. Nothing here
 * keeps state.
 */
#include "rest_errors.hpp"

#include <array>
#include <string_view>

namespace plinthwick::backend {
namespace {

// Exact codes are tested before the two-character classes, and that order matters: 53400 gives 500
// although class 53 gives 503, and P0001 gives 400 although class P0 gives 500.
int status_for_sqlstate(const std::string& state, bool authenticated) {
    auto starts = [&](std::string_view prefix) { return state.starts_with(prefix); };
    if (state.empty()) return 503;  // the connection itself failed
    if (state == "42501") return authenticated ? 403 : 401;
    if (state == "23503" || state == "23505") return 409;
    if (state == "25006") return 405;
    if (state == "42883" || state == "42P01") return 404;
    if (state == "P0001") return 400;
    if (state == "42P17" || state == "53400") return 500;
    if (starts("08") || starts("53")) return 503;
    if (starts("0L") || starts("0P") || starts("28")) return 403;
    // SQL code can pick its own status this way: PT404 answers 404. PT999 is out of range and
    // PTabc reads as 0, so both end at 400.
    if (starts("PT") && state.size() == 5) {
        int custom = std::atoi(state.c_str() + 2);
        if (custom >= 100 && custom <= 599) return custom;
    }
    static constexpr std::array<std::string_view, 17> server_side = {
        "09", "25", "2D", "38", "39", "3B", "40", "54", "55", "57", "58", "F0", "HV", "P0", "XX", "22", "23"};
    for (auto prefix : server_side) {
        if (prefix == "22" || prefix == "23") continue;  // data and constraint errors are the caller's: 400
        if (starts(prefix)) return 500;
    }
    return 400;
}

}  // namespace

RestError parse_error(const std::string& message, std::optional<std::string> details) {
    return {400, "PGRST100", message, std::move(details), std::nullopt};
}

RestError rest_error_from_pg(const PgError& error, bool authenticated) {
    if (error.sqlstate.empty()) {
        return {503, "PGRST001", "Database client error. Retrying the connection.", error.message, std::nullopt};
    }
    // Empty text becomes nullopt, which the response body shows as null rather than "".
    auto optional_text = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional(text); };
    return {status_for_sqlstate(error.sqlstate, authenticated), error.sqlstate, error.message,
            optional_text(error.detail), optional_text(error.hint)};
}

HttpResponse rest_error_response(const RestError& error) {
    Json body = {{"code", error.code},
                 {"message", error.message},
                 {"details", error.details ? Json(*error.details) : Json(nullptr)},
                 {"hint", error.hint ? Json(*error.hint) : Json(nullptr)}};
    auto response = HttpResponse::json(error.status, body);
    response.headers.emplace_back("Proxy-Status", "PostgREST; error=" + error.code);
    if (error.status == 503) response.headers.emplace_back("Retry-After", "1");
    return response;
}

}  // namespace plinthwick::backend
