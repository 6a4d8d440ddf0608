/*
 * Checks how scroll steps add up to one swipe between rooms. A tracker starts with begin(), sums
 * the steps given to add() and answers with a swipe once the settled axis has gone far enough;
 * swipe_direction() judges a single pair of distances.
 */
#include <gtest/gtest.h>

#include "shell/room_swipe.hpp"

namespace plinthwick::shell {
namespace {

TEST(RoomSwipeTest, AScrollFiresOnceAlongTheAxisItSettledOn) {
    ScrollSwipeTracker tracker;
    tracker.begin({0.2, 0.5});
    EXPECT_FALSE(tracker.add(10, 1, {0.25, 0.5}));  // 10 points: no axis yet
    EXPECT_FALSE(tracker.add(30, 2, {0.3, 0.5}));   // horizontal now, 40 of 80
    auto swipe = tracker.add(45, 30, {0.4, 0.55});  // 85: fires, the vertical part does not matter any more
    ASSERT_TRUE(swipe);
    EXPECT_EQ(swipe->direction, SwipeDirection::previous);
    // The start comes from begin(), the end from the step that fired.
    EXPECT_EQ(room_swipe_payload(*swipe),
              (Json{{"direction", "previous"}, {"startX", 0.2}, {"startY", 0.5}, {"x", 0.4}, {"y", 0.55}}));
    EXPECT_FALSE(tracker.add(-200, 0, {0.1, 0.5}));  // one gesture fires at most once
}

TEST(RoomSwipeTest, ADiagonalScrollDecidesNoAxisAndACancelledOneNothing) {
    ScrollSwipeTracker tracker;
    tracker.begin({0.5, 0.5});
    // The sums reach -200 and -180, both well past 80, but they are too close to each other for an
    // axis to be chosen.
    for (int step = 0; step < 10; ++step) EXPECT_FALSE(tracker.add(-20, -18, {0.5, 0.5}));

    tracker.begin({0.5, 0.5});
    EXPECT_FALSE(tracker.add(0, -40, {0.5, 0.5}));
    tracker.cancel();
    // Together with the step before, this would make -100 and fire had the gesture not been
    // cancelled.
    EXPECT_FALSE(tracker.add(0, -60, {0.5, 0.5}));

    tracker.begin({0.5, 0.5});
    EXPECT_FALSE(tracker.add(0, -40, {0.5, 0.5}));
    // The sum is exactly -80, which is enough.
    auto swipe = tracker.add(0, -40, {0.5, 0.4});
    ASSERT_TRUE(swipe);
    EXPECT_EQ(swipe->direction, SwipeDirection::down);
}

TEST(RoomSwipeTest, AGestureCountsOnlyWhenOneAxisClearlyDominates) {
    EXPECT_EQ(swipe_direction(30, 10), SwipeDirection::previous);
    EXPECT_EQ(swipe_direction(-30, 10), SwipeDirection::next);
    EXPECT_EQ(swipe_direction(5, 40), SwipeDirection::up);
    EXPECT_EQ(swipe_direction(5, -40), SwipeDirection::down);
    // 30 against 10 counts as a clear direction, 30 against 20 does not.
    EXPECT_EQ(swipe_direction(30, 20), std::nullopt);
    EXPECT_EQ(swipe_direction(0, 0), std::nullopt);
}

}  // namespace
}  // namespace plinthwick::shell
