#pragma once

#include <string>
#include <string_view>

namespace plinthwick::shell {

// The script message handler, and the isolated script world it lives in:
// page scripts and frames of other origins cannot see either.
inline constexpr const char* bridge_handler = "plinthwick";
inline constexpr const char* bridge_world = "plinthwick-bridge";

// Defines window.__PLINTHWICK_SHELL__ in the page's own world.
std::string page_api_script(std::string_view window_label);

// Runs in the bridge world and carries calls between the page and the handler.
std::string bridge_world_script();

// Script that hands one event to the page's listeners.
std::string deliver_event_script(std::string_view event, const std::string& payload_json,
                                 std::string_view source_label);

// Script that hands one message to a channel the page created.
std::string deliver_channel_script(std::uint64_t channel_id, const std::string& message_json);

}  // namespace plinthwick::shell
