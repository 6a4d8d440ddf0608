#include "shell/room_swipe.hpp"

#include <cmath>

namespace plinthwick::shell {
namespace {

constexpr double dominance = 1.5;
constexpr double axis_threshold = 12;
constexpr double fire_threshold = 80;

}  // namespace

std::string direction_name(SwipeDirection direction) {
    switch (direction) {
        case SwipeDirection::previous:
            return "previous";
        case SwipeDirection::next:
            return "next";
        case SwipeDirection::up:
            return "up";
        case SwipeDirection::down:
            return "down";
    }
    return "previous";
}

Json room_swipe_payload(const RoomSwipe& swipe) {
    return Json{{"direction", direction_name(swipe.direction)},
                {"startX", swipe.start.x},
                {"startY", swipe.start.y},
                {"x", swipe.at.x},
                {"y", swipe.at.y}};
}

std::optional<SwipeDirection> swipe_direction(double dx, double dy) {
    if (std::abs(dx) > dominance * std::abs(dy)) return dx > 0 ? SwipeDirection::previous : SwipeDirection::next;
    if (std::abs(dy) > dominance * std::abs(dx)) return dy > 0 ? SwipeDirection::up : SwipeDirection::down;
    return std::nullopt;
}

void ScrollSwipeTracker::begin(SwipePoint at) {
    total_x_ = 0;
    total_y_ = 0;
    axis_ = Axis::none;
    active_ = true;
    fired_ = false;
    start_ = at;
}

void ScrollSwipeTracker::cancel() {
    active_ = false;
}

std::optional<RoomSwipe> ScrollSwipeTracker::add(double dx, double dy, SwipePoint at) {
    if (!active_ || fired_) return std::nullopt;
    total_x_ += dx;
    total_y_ += dy;
    if (axis_ == Axis::none) {
        if (std::abs(total_x_) >= axis_threshold && std::abs(total_x_) > dominance * std::abs(total_y_))
            axis_ = Axis::horizontal;
        else if (std::abs(total_y_) >= axis_threshold && std::abs(total_y_) > dominance * std::abs(total_x_))
            axis_ = Axis::vertical;
    }
    std::optional<SwipeDirection> direction;
    if (axis_ == Axis::horizontal && std::abs(total_x_) >= fire_threshold)
        direction = total_x_ > 0 ? SwipeDirection::previous : SwipeDirection::next;
    if (axis_ == Axis::vertical && std::abs(total_y_) >= fire_threshold)
        direction = total_y_ > 0 ? SwipeDirection::up : SwipeDirection::down;
    if (!direction) return std::nullopt;
    fired_ = true;
    return RoomSwipe{*direction, start_, at};
}

}  // namespace plinthwick::shell
