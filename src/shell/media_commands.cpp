/*
 * Exposes capture permissions as two commands whose handlers hold a reference to one MediaConsent,
 * which must outlive the table: one answers the three status codes by position (microphone,
 * camera, screen), and the other turns a name into a kind, refuses an unknown one, and answers the
 * code that request gives.
 */
#include "shell/media_commands.hpp"

#include "ipc/errors.hpp"

namespace plinthwick::shell {

void bind_media_commands(ipc::CommandTable& table, MediaConsent& consent) {
    using ipc::CommandCall;
    table.bind("media_permission_status", [&consent](const CommandCall&) -> ipc::CommandResult {
        Json codes = Json::array();
        for (auto kind : {MediaKind::microphone, MediaKind::camera, MediaKind::screen}) {
            codes.push_back(static_cast<int>(consent.status(kind)));
        }
        return ipc::CommandValue(std::move(codes));
    });
    table.bind("request_media_permission", [&consent](const CommandCall& c) -> ipc::CommandResult {
        auto kind = media_kind_named(c.args.at("kind").get<std::string>());
        if (!kind) {
            return std::unexpected(
                ipc::invalid_arguments("request_media_permission", "kind", "not microphone, camera or screen"));
        }
        return ipc::CommandValue(Json(static_cast<int>(consent.request(*kind))));
    });
}

}  // namespace plinthwick::shell
