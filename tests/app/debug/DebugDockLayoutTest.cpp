// Where the debug window docks beside the interview panel.
#include "app/debug/DebugDockLayout.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace debug_dock_layout_test {

struct DockCase {
    const char *name;
    QRect parent;
    int debugWidth;
    QRect screen;
    QRect expectedParent;
    QRect expectedDebug;
};

TEST(DebugDockLayout, DocksRightThenLeftThenShiftsThePanelThenOverlaps)
{
    const int y = 120;
    const int h = 610;
    const QList<DockCase> cases = {
        {"room on the right", {100, y, 940, h}, 440, {0, 0, 1920, 1050}, {100, y, 940, h}, {1040, y, 440, h}},
        // Ends exactly w points before the right edge: still the right side.
        {"right edge inclusive", {540, y, 940, h}, 440, {0, 0, 1920, 1050}, {540, y, 940, h}, {1480, y, 440, h}},
        {"only the left has room", {900, y, 940, h}, 440, {0, 0, 1920, 1050}, {900, y, 940, h}, {460, y, 440, h}},
        {"left edge inclusive", {440, y, 1100, h}, 440, {0, 0, 1900, 1050}, {440, y, 1100, h}, {0, y, 440, h}},
        // Room on neither side, but the screen holds both: the panel moves, flush right.
        {"shift the panel", {300, y, 940, h}, 440, {0, 0, 1440, 900}, {60, y, 940, h}, {1000, y, 440, h}},
        // Too narrow for both: the debug window (360 wide) lies over the panel at the right.
        {"overlap", {100, y, 940, h}, 440, {0, 0, 1200, 900}, {100, y, 940, h}, {840, y, 360, h}},
        // Never left of the screen area, even when it is narrower than the debug window.
        {"overlap on a tiny screen", {0, y, 940, h}, 440, {20, 0, 300, 900}, {0, y, 940, h}, {20, y, 360, h}},
        {"below the minimum width", {100, y, 940, h}, 200, {0, 0, 1920, 1050}, {100, y, 940, h}, {1040, y, 360, h}},
        {"a wide debug window keeps its width", {100, y, 900, h}, 500, {0, 0, 1900, 1050}, {100, y, 900, h},
            {1000, y, 500, h}},
        // Less than 360 left beside the panel and no room for both: the minimum width, overlapping.
        {"little room left over", {200, y, 940, h}, 440, {0, 0, 1280, 800}, {200, y, 940, h}, {920, y, 360, h}},
        {"a screen area that does not start at zero", {1500, y, 700, h}, 440, {1280, 30, 1920, 1050}, {1500, y, 700, h},
            {2200, y, 440, h}},
    };
    for (const DockCase &c : cases) {
        const auto frames = DebugDockLayout::frames(c.parent, c.debugWidth, c.screen, {700, 400});
        EXPECT_EQ(frames.parent, c.expectedParent) << c.name;
        EXPECT_EQ(frames.debug, c.expectedDebug) << c.name;
    }
}

TEST(DebugDockLayout, ThePanelsMinimumSizeChangesNothing)
{
    const QRect parent(300, 50, 940, 610);
    const QRect screen(0, 0, 1440, 900);
    EXPECT_EQ(DebugDockLayout::frames(parent, 440, screen, {0, 0}),
        DebugDockLayout::frames(parent, 440, screen, {2000, 2000}));
}

} // namespace debug_dock_layout_test
