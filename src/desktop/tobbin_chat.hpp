#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "common/event_sink.hpp"
#include "common/json.hpp"
#include "ipc/command_table.hpp"

namespace plinthwick::desktop {

// The persona's own window.
inline constexpr std::string_view tobbin_window_label = "desktop-avatar";
// Tells the persona window that a chat request waits for it.
inline constexpr std::string_view tobbin_open_event = "desktop-tobbin-open";

// At most one pending request to open the persona's chat: a ChatScope
// object {view?, messageId?, projectId?, taskId?, question?} with its absent
// fields left out. A newer request replaces the older one unread.
class TobbinState {
public:
    void store(Json scope);
    // The pending request, which is no longer pending; none when there is none.
    std::optional<Json> take();

private:
    std::mutex mutex_;
    std::optional<Json> pending_;
};

// A ChatScope argument as the argument reader let it through (optional keys
// may be null), with only its given fields.
Json chat_scope_of(const Json& scope);

// Stores the request, then tells the persona window (and only it) that it waits.
void request_tobbin_chat(TobbinState& state, EventSink& events, Json scope);

// Binds open_tobbin_chat (from "main" and the persona window) and
// take_tobbin_chat_request (from the persona window only).
void bind_tobbin_commands(ipc::CommandTable& table, TobbinState& state, EventSink& events);

// A rectangle in the desktop's logical pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

// The persona window's size at start and the distance it keeps from the
// work area's right and bottom edges.
inline constexpr int tobbin_avatar_width = 128;
inline constexpr int tobbin_avatar_height = 148;
inline constexpr int tobbin_avatar_margin = 16;

// Where the persona window starts: its bottom-right corner 16 px inside the
// work area's, but never beyond the work area's left or top edge.
ScreenPoint tobbin_avatar_position(const ScreenArea& work_area);

}  // namespace plinthwick::desktop
