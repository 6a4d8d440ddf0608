#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "shell/page_menus.hpp"

namespace plinthwick::shell {

// The native event that tells a page where the pointer is.
inline constexpr std::string_view cursor_moved_event = "cursor-moved";
// How often the pointer is read while some page follows it.
inline constexpr unsigned cursor_poll_ms = 110;

// The global pointer for the pages that follow it. While the page of a shown
// window listens for "cursor-moved", the pointer is read every 110 ms and that
// page hears {x, y}: the pointer less the window's inner position, divided by
// its scale factor, each time it differs from what the page heard last (and
// once when it starts listening or its window is shown again). With no such
// page no timer runs, and a still pointer costs a page nothing. Main thread only.
class CursorWatch {
public:
    using Deliver = std::function<void(const std::string& label, const Json& position)>;

    CursorWatch(const WindowMap& windows, Deliver deliver);
    ~CursorWatch();
    CursorWatch(const CursorWatch&) = delete;
    CursorWatch& operator=(const CursorWatch&) = delete;

    // A page started listening for `cursor_moved_event`: it hears the
    // pointer at the next read, and the reads start if they were stopped.
    void listener_added(std::string_view label);

private:
    // One read; false (the timer ends) when no page listens any more.
    bool poll();

    const WindowMap& windows_;
    Deliver deliver_;
    unsigned source_ = 0;
    // What each listening, shown window heard last.
    std::map<std::string, Json, std::less<>> heard_;
};

}  // namespace plinthwick::shell
