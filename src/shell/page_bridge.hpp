#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plinthwick::shell {

// The script message handler, and the isolated script world it lives in:
// page scripts and frames of other origins cannot see either.
inline constexpr const char* bridge_handler = "plinthwick";
inline constexpr const char* bridge_world = "plinthwick-bridge";

// Defines window.__PLINTHWICK_SHELL__ in the page's own world. The scripts of a
// window that opens a pop-up run in the pop-up too; there the page API
// carries `popup_label`. `software_rendering` tells the page that its WebGL is
// drawn by the processor (its renderer's name is masked from it).
std::string page_api_script(std::string_view window_label, std::optional<std::string_view> popup_label,
                            bool software_rendering);

// Runs in the bridge world and carries calls between the page and the handler.
std::string bridge_world_script();

// Hands the view's window token to its bridge world; run there after every
// commit of a document (again later does no harm).
std::string window_token_script(std::string_view token);

// A token nobody can guess, one per window.
std::string new_window_token();

// A bridge message: the sender's window token, then the call.
struct WindowMessage {
    std::string_view token;
    std::string_view call;
};
std::optional<WindowMessage> split_window_message(std::string_view text);

// Script that hands one event to the page's listeners.
std::string deliver_event_script(std::string_view event, const std::string& payload_json,
                                 std::string_view source_label);

// Script that hands one message to a channel the page created.
std::string deliver_channel_script(std::uint64_t channel_id, const std::string& message_json);

}  // namespace plinthwick::shell
