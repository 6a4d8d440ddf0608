// Desktop notifications from a page (libnotify), with the channels, action
// types, schedules and listeners of the notification centre, and the
// application's own. The desktop asks no permission, so the permission
// operations answer "granted".
#include <memory>

#include "ipc/arg_types.hpp"
#include "shell/notification_center.hpp"
#include "shell/shell.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

void Shell::register_notification_operations() {
    using Result = std::expected<Json, std::string>;
    auto granted = [](ShellWindow&, const Json&) -> Result { return Json("granted"); };
    operations_.add("notification.isPermissionGranted", [](ShellWindow&, const Json&) -> Result { return Json(true); });
    operations_.add("notification.requestPermission", granted);
    operations_.add("notification.permissionState", granted);
    operations_.add("notification.checkPermissions", granted);

    auto center = std::make_shared<NotificationCenter>([this](std::string_view label) { return has_window(label); });
    notifications_ = center;
    auto notify = [center](ShellWindow&, const Json& args, OperationDone done) {
        center->notify(args, std::move(done));
    };
    operations_.add_async("notification.notify", notify);
    operations_.add_async("notification.show", notify);
    operations_.add_async("notification.batch", [center](ShellWindow&, const Json& args, OperationDone done) {
        center->batch(args, std::move(done));
    });
    operations_.add_async("notification.removeActive", [center](ShellWindow&, const Json& args, OperationDone done) {
        center->remove_active(args, std::move(done));
    });
    operations_.add("notification.getPending",
                    [center](ShellWindow&, const Json&) -> Result { return center->pending(); });
    operations_.add("notification.cancel", [center](ShellWindow&, const Json& args) -> Result {
        center->cancel(args);
        return Json(nullptr);
    });
    operations_.add("notification.getActive",
                    [center](ShellWindow&, const Json&) -> Result { return center->active(); });
    operations_.add("notification.createChannel",
                    [center](ShellWindow&, const Json& args) -> Result { return center->create_channel(args); });
    operations_.add("notification.deleteChannel", [center](ShellWindow&, const Json& args) -> Result {
        center->delete_channel(args);
        return Json(nullptr);
    });
    operations_.add("notification.listChannels",
                    [center](ShellWindow&, const Json&) -> Result { return center->channels(); });
    operations_.add("notification.registerActionTypes",
                    [center](ShellWindow&, const Json& args) -> Result { return center->register_action_types(args); });
    operations_.add("notification.registerListener", [this, center](ShellWindow& caller, const Json& args) -> Result {
        auto event = args.at("event").get<std::string>();
        auto channel_id = args.at("handler").at(std::string(ipc::channel_key)).get<std::uint64_t>();
        return center->add_listener(event, {caller.label, caller.generation, channel_id},
                                    page_channel(caller, channel_id));
    });
    operations_.add("notification.removeListener", [center](ShellWindow& caller, const Json& args) -> Result {
        return center->remove_listener(args, caller.label);
    });
}

std::expected<void, std::string> Shell::notify_desktop(const std::string& title, const std::string& body,
                                                       const std::string& href,
                                                       std::function<void(const std::string& href)> clicked) {
    auto posted = notifications_->post_native(title, body, href, std::move(clicked));
    if (!posted) return std::unexpected(posted.error());
    return {};
}

}  // namespace plinthwick::shell
