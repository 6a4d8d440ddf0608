#pragma once

#include <mutex>
#include <string_view>

#include "common/json.hpp"
#include "ipc/command_body.hpp"

struct _XDisplay;

namespace plinthwick::desktop {

struct BoardDragButtons {
    bool pressed = false;   // the primary mouse button is down
    bool canceled = false;  // the Escape key is down
};

// Serialised as {"pressed", "canceled"}.
void to_json(Json& json, const BoardDragButtons& buttons);

// Reads the primary button and Escape key state from the X server over one
// connection kept for the object's life, so that the drag loop's frequent
// polls cost two round trips and no reconnect. Owned by the shell.
class InputStateReader {
public:
    // Connects to `display_name` (nullptr: $DISPLAY), once. Without an X server
    // every read answers both states false.
    explicit InputStateReader(const char* display_name = nullptr);
    ~InputStateReader();
    InputStateReader(const InputStateReader&) = delete;
    InputStateReader& operator=(const InputStateReader&) = delete;

    bool connected() const { return display_ != nullptr; }
    BoardDragButtons read();

private:
    std::mutex mutex_;  // Xlib is not thread-safe on one connection
    _XDisplay* display_ = nullptr;
    unsigned escape_keycode_ = 0;
};

// Tear-off board windows and "main" may drag cards; their drag previews
// and every other window may not.
bool may_drag_board_cards(std::string_view window_label);

// No arguments; answers BoardDragButtons for a window that may drag cards.
ipc::CommandResult board_drag_buttons(std::string_view window_label, InputStateReader& input);

}  // namespace plinthwick::desktop
