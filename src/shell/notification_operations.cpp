// Desktop notifications from a page (libnotify). The desktop asks no
// permission, so the permission operations answer "granted". Posting talks
// to the notification daemon over D-Bus, which can take a while; it runs off
// the main loop and answers back on it.
#include <libnotify/notify.h>

#include <memory>
#include <mutex>
#include <thread>

#include "common/product.hpp"
#include "shell/shell.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

using Result = std::expected<Json, std::string>;

std::string optional_text(const Json& args, const char* key) {
    auto found = args.find(key);
    return found == args.end() || found->is_null() ? std::string() : found->get<std::string>();
}

// libnotify connects to the daemon lazily and not thread-safely: one post at a time.
void post_notification(const Json& args, std::shared_ptr<std::mutex> posting, std::function<void(Result)> done) {
    auto title = args.at("title").get<std::string>();
    auto body = optional_text(args, "body");
    auto icon = optional_text(args, "icon");
    if (!notify_is_initted() && !notify_init(std::string(product::name).c_str())) {
        done(std::unexpected(std::string("Le notifiche non sono disponibili su questo sistema.")));
        return;
    }
    NotifyNotification* notification = notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(),
                                                                icon.empty() ? nullptr : icon.c_str());
    std::thread([notification, posting, done = std::move(done)] {
        std::lock_guard lock(*posting);
        GError* error = nullptr;
        Result result = Json(nullptr);
        if (!notify_notification_show(notification, &error)) {
            result = std::unexpected("Notifica non inviata: " +
                                     std::string(error ? error->message : "nessun servizio di notifica"));
            g_clear_error(&error);
        }
        g_object_unref(notification);
        post_to_main([done, result] { done(result); });
    }).detach();
}

}  // namespace

void Shell::register_notification_operations() {
    auto granted = [](ShellWindow&, const Json&) -> Result { return Json("granted"); };
    operations_["notification.isPermissionGranted"] = [](ShellWindow&, const Json&) -> Result { return Json(true); };
    operations_["notification.requestPermission"] = granted;
    operations_["notification.permissionState"] = granted;
    operations_["notification.checkPermissions"] = granted;
    auto posting = std::make_shared<std::mutex>();
    async_operations_["notification.notify"] = [posting](ShellWindow&, const Json& args, OperationDone done) {
        post_notification(args, posting, std::move(done));
    };
    async_operations_["notification.show"] = async_operations_["notification.notify"];
}

}  // namespace plinthwick::shell
