/*
 * Checks WorkspaceFlowArrangement, which places items left to right in rows of a given width and
 * returns each item's top-left point and the total size. A row wraps when the next item plus
 * spacing would pass the width. A row's height is its tallest item. The reported width is always
 * the width offered. Items are Measure callables, asked for a size at an optional proposed width;
 * fixed and wrapping model rigid and text-like items.
 */
#include "app/kit/WorkspaceFlowArrangement.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace workspace_flow_arrangement_test {

using Measure = WorkspaceFlowArrangement::Measure;

// An item of a fixed ideal size that takes any narrower width it is offered, keeping
// its height.
Measure fixed(double width, double height)
{
    return [width, height](std::optional<double> proposed) {
        return QSizeF(proposed ? std::min(*proposed, width) : width, height);
    };
}

// Text-like: narrower widths make it taller (it wraps).
Measure wrapping(double width, double lineHeight)
{
    return [width, lineHeight](std::optional<double> proposed) {
        const double w = proposed ? std::min(*proposed, width) : width;
        // Line count is ceil(ideal / offered); wrapping(400, 10) offered 150 gives ceil(2.67) = 3
        // lines, height 30.
        return QSizeF(w, lineHeight * std::ceil(width / w));
    };
}

TEST(WorkspaceFlowArrangement, PlacesItemsInWrappingRows)
{
    struct Case {
        const char *name;
        double width;
        double spacing;
        QList<Measure> items;
        QList<QPointF> points;
        QSizeF size;
    };
    // Worked case: at 250 wide, 100 + 8 + 100 = 208 fits, but the third item needs 316, so it
    // wraps. The second row starts at tallest 30 + 8 = 38, and the total height is 38 + 20 = 58.
    // An over-wide item is capped at the row width on a row of its own.
    const Case cases[] = {
        {"no items", 250, 8, {}, {}, {250, 0}},
        {"three items, the third wraps", 250, 8, {fixed(100, 20), fixed(100, 30), fixed(100, 20)},
            {{0, 0}, {108, 0}, {0, 38}}, {250, 58}},
        {"an exact fit stays on the row", 208, 8, {fixed(100, 20), fixed(100, 20)}, {{0, 0}, {108, 0}}, {208, 20}},
        {"one point too wide breaks", 207, 8, {fixed(100, 20), fixed(100, 20)}, {{0, 0}, {0, 28}}, {207, 48}},
        {"a wide first item sits alone, capped", 150, 10, {wrapping(400, 10), fixed(40, 10)}, {{0, 0}, {0, 40}},
            {150, 50}},
        {"a wide later item starts a row; the next joins only if it fits", 150, 10,
            {fixed(50, 10), fixed(400, 20), fixed(40, 10), fixed(40, 10)}, {{0, 0}, {0, 20}, {0, 50}, {50, 50}},
            {150, 60}},
        {"a wide item fills its row", 150, 0, {fixed(400, 20), fixed(1, 5)}, {{0, 0}, {0, 20}}, {150, 25}},
        {"the width used does not shrink the size", 1000, 8, {fixed(10, 10)}, {{0, 0}}, {1000, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WorkspaceFlowArrangement arranged = WorkspaceFlowArrangement::arrange(c.width, c.spacing, c.items);
        EXPECT_EQ(arranged.points, c.points);
        EXPECT_EQ(arranged.size, c.size);
    }
}

TEST(WorkspaceFlowArrangement, SizeThatFitsAndPlacementWidth)
{
    const QList<Measure> none;
    EXPECT_EQ(WorkspaceFlowArrangement::sizeThatFits(320.0, 8, none), QSizeF(320, 0));
    // With no proposed width, sizeThatFits assumes 700, so two 400-wide items each take a row: 20
    // + 8 + 20 = 48.
    EXPECT_EQ(WorkspaceFlowArrangement::sizeThatFits(std::nullopt, 8, none), QSizeF(700, 0));
    EXPECT_EQ(
        WorkspaceFlowArrangement::sizeThatFits(std::nullopt, 8, {fixed(400, 20), fixed(400, 20)}), QSizeF(700, 48));

    // placementWidth caps an item at the row width, while a narrower item keeps its own width.
    EXPECT_EQ(WorkspaceFlowArrangement::placementWidth(150, fixed(400, 20)), 150);
    EXPECT_EQ(WorkspaceFlowArrangement::placementWidth(150, fixed(40, 20)), 40);
}

} // namespace workspace_flow_arrangement_test
