#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace plinthwick::calls {

// A screen (an XRandR monitor, by its index) or a top-level window (by its
// X id) that can be captured.
struct ScreenSource {
    std::uint64_t id = 0;
    std::string title;
    std::string kind;  // "screen" or "window"
    // A screen's area on the X root window.
    int x = 0, y = 0, width = 0, height = 0;
};

// Every screen, then every window the window manager lists
// ("screen-capture-unavailable" without an X display). On Wayland, one
// entry: the screen or window the user picks in the portal's dialog.
std::expected<std::vector<ScreenSource>, std::string> list_screen_sources();

// {"id": decimal text, "title", "kind"}.
Json to_json(const ScreenSource& source);

}  // namespace plinthwick::calls
