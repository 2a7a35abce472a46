#include "app/window_placement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char* what;
    QRect workArea;
    QPoint expected;
};

TEST(WindowPlacement, CentresOnRightAndBottomEdges) {
    const QSize frame(1094, 712);
    const PlacementCase cases[] = {
        {"full HD, task bar at the bottom", QRect(0, 0, 1920, 1040), {413, 164}},
        // Task bar at the top or left: the edges still count from the screen origin.
        {"task bar at the top", QRect(0, 40, 1920, 1040), {413, 184}},
        {"task bar at the left", QRect(60, 0, 1860, 1080), {413, 184}},
        {"odd leftover truncates", QRect(0, 0, 1095, 713), {0, 0}},
        // Smaller than the window: negative, truncated toward zero (-0.5 -> 0, -1.5 -> -1).
        {"one pixel short", QRect(0, 0, 1093, 711), {0, 0}},
        {"three pixels short", QRect(0, 0, 1091, 709), {-1, -1}},
        {"small screen", QRect(0, 0, 800, 600), {-147, -56}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CentredTopLeft(c.workArea, frame), c.expected) << c.what;
    }
}

}  // namespace
