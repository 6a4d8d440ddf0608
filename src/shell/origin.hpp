#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plinthwick::shell {

// The application's own origin: every window's page is served from it, and
// only pages of it may call the native side.
inline constexpr std::string_view app_scheme = "plinthwick";
inline constexpr std::string_view app_host = "app";
inline constexpr std::string_view app_origin = "plinthwick://app";

// True for "plinthwick://app" followed by nothing, "/", "?" or "#" and the rest.
bool is_app_origin(std::string_view uri);

// "plinthwick://app" + path for a path of the application ("/board-window?x=1").
// Empty when the argument is not such a path (a full URL, "//host", empty).
std::string app_url_for_path(std::string_view path);

// The in-app path ("/accept-invite?token=x") of a link of the application's
// own scheme that the desktop handed to it (from a mail, a browser); nullopt
// for anything else. A bare origin is the start page "/".
std::optional<std::string> app_link_path(std::string_view uri);

// What a window may do with a navigation request.
enum class NavigationVerdict {
    Allow,           // the application's own pages, and about:/blob:/data: documents of its frames
    OpenExternally,  // http(s): the system browser, never the window
    Refuse,          // anything else
};

NavigationVerdict judge_navigation(std::string_view uri);

}  // namespace plinthwick::shell
