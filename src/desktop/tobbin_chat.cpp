#include "desktop/tobbin_chat.hpp"

#include <algorithm>
#include <utility>

namespace plinthwick::desktop {

namespace {

ipc::CommandError not_allowed() {
    return ipc::CommandError(ipc::ErrorCode::access_denied, "Finestra non autorizzata");
}

}  // namespace

void TobbinState::store(Json scope) {
    std::lock_guard lock(mutex_);
    pending_ = std::move(scope);
}

std::optional<Json> TobbinState::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, std::nullopt);
}

Json chat_scope_of(const Json& scope) {
    Json given = Json::object();
    for (const char* key : {"view", "messageId", "projectId", "taskId", "question"}) {
        auto found = scope.find(key);
        if (found != scope.end() && !found->is_null()) given[key] = *found;
    }
    return given;
}

void request_tobbin_chat(TobbinState& state, EventSink& events, Json scope) {
    // Stored before the event goes: the window that hears it finds it waiting.
    state.store(std::move(scope));
    events.emit_to(tobbin_window_label, tobbin_open_event, nullptr);
}

void bind_tobbin_commands(ipc::CommandTable& table, TobbinState& state, EventSink& events) {
    table.bind("open_tobbin_chat", [&state, &events](const ipc::CommandCall& call) -> ipc::CommandResult {
        if (call.window_label != "main" && call.window_label != tobbin_window_label) {
            return std::unexpected(not_allowed());
        }
        request_tobbin_chat(state, events, chat_scope_of(call.args.at("scope")));
        return ipc::CommandValue(Json(nullptr));
    });
    table.bind("take_tobbin_chat_request", [&state](const ipc::CommandCall& call) -> ipc::CommandResult {
        if (call.window_label != tobbin_window_label) return std::unexpected(not_allowed());
        auto pending = state.take();
        return ipc::CommandValue(pending ? std::move(*pending) : Json(nullptr));
    });
}

ScreenPoint tobbin_avatar_position(const ScreenArea& work_area) {
    const int x = work_area.x + work_area.width - (tobbin_avatar_width + tobbin_avatar_margin);
    const int y = work_area.y + work_area.height - (tobbin_avatar_height + tobbin_avatar_margin);
    return {std::max(work_area.x, x), std::max(work_area.y, y)};
}

}  // namespace plinthwick::desktop
