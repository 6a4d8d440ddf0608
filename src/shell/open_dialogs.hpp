#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/operation_table.hpp"
#include "shell/resource_ids.hpp"

namespace plinthwick::shell {

// The dialogs open over a window, so they can be answered (cancelled) when
// their window goes away under them. Main thread only.
class OpenDialogs {
public:
    explicit OpenDialogs(ResourceIds& ids) : ids_(ids) {}

    // dialog.message, dialog.open and dialog.save, modal to the calling window.
    void register_operations(OperationTable& operations);

    std::uint64_t track(std::string window_label, std::function<void()> cancel);
    // The dialog answered by itself.
    void forget(std::uint64_t id) { dialogs_.erase(id); }
    void cancel_window(std::string_view window_label);

private:
    struct Dialog {
        std::string window_label;
        std::function<void()> cancel;
    };
    ResourceIds& ids_;
    std::map<std::uint64_t, Dialog> dialogs_;
};

}  // namespace plinthwick::shell
