#pragma once

#include <string_view>

#include "common/json.hpp"

namespace plinthwick {

// Where native code sends named events to the pages. The shell implements it
// over its windows; tests use a recording sink. Callable from any thread: the
// implementation posts the delivery to the main loop.
class EventSink {
public:
    virtual ~EventSink() = default;

    // To every window that has a web view.
    virtual void emit_all(std::string_view event, const Json& payload) = 0;

    // To the window with this label only; nothing happens if it does not exist.
    virtual void emit_to(std::string_view window_label, std::string_view event, const Json& payload) = 0;
};

}  // namespace plinthwick
