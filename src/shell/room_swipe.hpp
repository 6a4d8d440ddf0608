#pragma once
// The trackpad room swipe: which way the user swiped over the main window,
// told to the office floor as "office-room-swipe". No GTK here: the window
// hands in touchpad swipe gestures and precise scrolls as plain numbers.

#include <optional>
#include <string>

#include "common/json.hpp"

namespace plinthwick::shell {

enum class SwipeDirection { previous = 1, next = 2, up = 3, down = 4 };

// Where a gesture began and where it was recognised, as fractions of the web view (y grows downward).
struct SwipePoint {
    double x = 0;
    double y = 0;
};

struct RoomSwipe {
    SwipeDirection direction;
    SwipePoint start;
    SwipePoint at;
};

std::string direction_name(SwipeDirection direction);
Json room_swipe_payload(const RoomSwipe& swipe);

// The direction of a whole swipe by its deltas (fingers moving right: previous; down: up, as the
// content follows the fingers); none when neither axis clearly dominates.
std::optional<SwipeDirection> swipe_direction(double dx, double dy);

// One gesture at a time of precise scrolling: the axis is decided once one total reaches 12 points
// and exceeds 1.5 times the other; the gesture fires once, when its axis total reaches 80 points.
class ScrollSwipeTracker {
public:
    void begin(SwipePoint at);
    void cancel();
    // Adds a scroll delta in the content's direction (positive x: the content moves right).
    std::optional<RoomSwipe> add(double dx, double dy, SwipePoint at);

private:
    enum class Axis { none, horizontal, vertical };
    double total_x_ = 0;
    double total_y_ = 0;
    Axis axis_ = Axis::none;
    bool active_ = false;
    bool fired_ = false;
    SwipePoint start_;
};

}  // namespace plinthwick::shell
