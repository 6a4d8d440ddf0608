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
    // The same with the payload already written as JSON text: a sender of
    // large, simple payloads writes them faster than a Json could be built
    // and written.
    virtual void emit_all_json(std::string_view event, std::string payload_json) {
        emit_all(event, Json::parse(payload_json));
    }

    // To the window with this label only; nothing happens if it does not exist.
    virtual void emit_to(std::string_view window_label, std::string_view event, const Json& payload) = 0;
};

}  // namespace plinthwick
