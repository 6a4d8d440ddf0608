#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "shell/page_menus.hpp"

namespace plinthwick::shell {

// The native event that tells a page the work area around its window may
// have changed: a monitor added, removed or resized, a panel that took or gave
// back room, another scale factor, or the window now on another monitor.
inline constexpr std::string_view work_area_changed_event = "work-area-changed";

// Tells the pages that listen for "work-area-changed" when to read their
// window's frame again, so that none has to read it on a timer. Watches the
// display's monitors (and, on X11, the root window's _NET_WORKAREA) once some
// page has listened, and the monitor under each listening window from its
// configure events. Main thread only.
class WorkAreaWatch {
public:
    using Deliver = std::function<void(const std::string& label)>;

    WorkAreaWatch(const WindowMap& windows, Deliver deliver);
    ~WorkAreaWatch();
    WorkAreaWatch(const WorkAreaWatch&) = delete;
    WorkAreaWatch& operator=(const WorkAreaWatch&) = delete;

    // The page of `window` started listening for `work_area_changed_event`.
    void listener_added(const ShellWindow& window);

    // Something around every window may have changed: each listening page hears it.
    void changed();

private:
    void watch_display();
    void watch_monitor(GdkMonitor* monitor);
    // The window was configured; its page hears it when the window is now over another monitor.
    void configured(const std::string& label, GdkMonitor* monitor);

    const WindowMap& windows_;
    Deliver deliver_;
    bool watching_ = false;
    GdkWindow* root_filtered_ = nullptr;
    // The monitor each listening window was over at its last configure event (compared, never used).
    std::map<std::string, const GdkMonitor*, std::less<>> monitor_of_;
};

}  // namespace plinthwick::shell
