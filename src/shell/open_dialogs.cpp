#include "shell/open_dialogs.hpp"

namespace plinthwick::shell {

std::uint64_t OpenDialogs::track(std::string window_label, std::function<void()> cancel) {
    auto id = ids_.take();
    dialogs_.emplace(id, Dialog{std::move(window_label), std::move(cancel)});
    return id;
}

void OpenDialogs::cancel_window(std::string_view window_label) {
    for (auto it = dialogs_.begin(); it != dialogs_.end();) {
        if (it->second.window_label != window_label) {
            ++it;
            continue;
        }
        // Forgotten first: a cancel answers the page, which may open another.
        auto cancel = std::move(it->second.cancel);
        it = dialogs_.erase(it);
        cancel();
    }
}

}  // namespace plinthwick::shell
