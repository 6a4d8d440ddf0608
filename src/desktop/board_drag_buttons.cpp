#include "desktop/board_drag_buttons.hpp"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace plinthwick::desktop {
namespace {

bool primary_button_down(Display* display) {
    Window root = 0;
    Window child = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned int mask = 0;
    // The mask is filled in even when the pointer is on another screen.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x, &window_y, &mask);
    return (mask & Button1Mask) != 0;
}

bool key_down(Display* display, unsigned keycode) {
    if (keycode == 0) return false;
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    return (static_cast<unsigned char>(keys[keycode / 8]) & (1u << (keycode % 8))) != 0;
}

// A busy X server refuses a connection now and then with EAGAIN (its listen
// queue is full); the connection is made once for the whole session, so it
// is worth a few tries.
Display* open_display(const char* display_name) {
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        errno = 0;
        Display* display = XOpenDisplay(display_name);
        if (display != nullptr || errno != EAGAIN || attempt == attempts) return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

void to_json(Json& json, const BoardDragButtons& buttons) {
    json = Json{{"pressed", buttons.pressed}, {"canceled", buttons.canceled}};
}

InputStateReader::InputStateReader(const char* display_name) : display_(open_display(display_name)) {
    if (display_ != nullptr) escape_keycode_ = XKeysymToKeycode(display_, XK_Escape);
}

InputStateReader::~InputStateReader() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

BoardDragButtons InputStateReader::read() {
    if (display_ == nullptr) return {};
    std::lock_guard lock{mutex_};
    return {primary_button_down(display_), key_down(display_, escape_keycode_)};
}

bool may_drag_board_cards(std::string_view window_label) {
    return window_label == "main" ||
           (window_label.starts_with("board-") && !window_label.starts_with("board-preview-"));
}

ipc::CommandResult board_drag_buttons(std::string_view window_label, InputStateReader& input) {
    if (!may_drag_board_cards(window_label)) {
        return std::unexpected(std::string{"Trascinamento non disponibile in questa finestra"});
    }
    return Json(input.read());
}

}  // namespace plinthwick::desktop
