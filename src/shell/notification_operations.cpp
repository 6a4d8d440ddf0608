// Desktop notifications from a page (libnotify), with the channels, action
// types, schedules and listeners of the notification centre, and the
// application's own. The desktop asks no permission, so the permission
// operations answer "granted".
#include <memory>

#include "ipc/arg_types.hpp"
#include "shell/notification_center.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

// Nothing is kept here: a handler pulls what it needs out of the arguments and the calling window,
// then passes it to a method of the centre. Names added with add answer through their return
// value, while those added with add_async answer through done, which may run on a later turn of
// the main loop.
void NotificationCenter::register_operations(OperationTable& operations, PageChannelOpener open_channel) {
    using Result = std::expected<Json, std::string>;
    auto granted = [](ShellWindow&, const Json&) -> Result { return Json("granted"); };
    // The plain check answers a boolean, unlike the three names around it that share the string
    // answer.
    operations.add("notification.isPermissionGranted", [](ShellWindow&, const Json&) -> Result { return Json(true); });
    operations.add("notification.requestPermission", granted);
    operations.add("notification.permissionState", granted);
    operations.add("notification.checkPermissions", granted);

    // Handlers hold a copy of this pointer, so the centre stays alive while one of them exists.
    // shared_from_this throws std::bad_weak_ptr if no shared_ptr owns the centre yet, which also
    // rules out calling this from its constructor.
    auto center = shared_from_this();
    auto notify = [center](ShellWindow&, const Json& args, OperationTable::Done done) {
        center->notify(args, std::move(done));
    };
    operations.add_async("notification.notify", notify);
    operations.add_async("notification.show", notify);
    operations.add_async("notification.batch", [center](ShellWindow&, const Json& args, OperationTable::Done done) {
        center->batch(args, std::move(done));
    });
    operations.add_async("notification.removeActive",
                         [center](ShellWindow&, const Json& args, OperationTable::Done done) {
                             center->remove_active(args, std::move(done));
                         });
    operations.add("notification.getPending",
                   [center](ShellWindow&, const Json&) -> Result { return center->pending(); });
    // cancel reports no result of its own, so the page gets null even when no pending notification
    // matched.
    operations.add("notification.cancel", [center](ShellWindow&, const Json& args) -> Result {
        center->cancel(args);
        return Json(nullptr);
    });
    operations.add("notification.getActive",
                   [center](ShellWindow&, const Json&) -> Result { return center->active(); });
    operations.add("notification.createChannel",
                   [center](ShellWindow&, const Json& args) -> Result { return center->create_channel(args); });
    operations.add("notification.deleteChannel", [center](ShellWindow&, const Json& args) -> Result {
        center->delete_channel(args);
        return Json(nullptr);
    });
    operations.add("notification.listChannels",
                   [center](ShellWindow&, const Json&) -> Result { return center->channels(); });
    operations.add("notification.registerActionTypes",
                   [center](ShellWindow&, const Json& args) -> Result { return center->register_action_types(args); });
    operations.add("notification.registerListener",
                   [center, open_channel](ShellWindow& caller, const Json& args) -> Result {
                       // Both reads throw when the key is missing or has the wrong type, so
                       // open_channel is not reached with half-read arguments.
                       auto event = args.at("event").get<std::string>();
                       auto channel_id = args.at("handler").at(std::string(ipc::channel_key)).get<std::uint64_t>();
                       // Label and generation come from the calling window, not from the
                       // arguments, so a page cannot register in another window's name.
                       return center->add_listener(event, {caller.label, caller.generation, channel_id},
                                                   open_channel(caller, channel_id));
                   });
    operations.add("notification.removeListener", [center](ShellWindow& caller, const Json& args) -> Result {
        // Passing the caller's label limits the search to listeners of that window, whatever id
        // the page sends.
        return center->remove_listener(args, caller.label);
    });
}

}  // namespace plinthwick::shell
