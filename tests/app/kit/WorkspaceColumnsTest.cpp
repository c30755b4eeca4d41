/*
 * Checks that WorkspaceColumns fits as many columns of at least 280 as the width allows, with an
 * 18 gap shown by the numbers. For example, 578 = 2 * 280 + 18 gives two columns; 577 gives one
 * full-width column; 1200 fits four, (1200 - 3 * 18) / 4 = 286.5.
 */
#include "app/kit/WorkspaceColumns.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(WorkspaceColumns, AsManyColumnsOfAtLeast280AsFit)
{
    struct Case {
        double width;
        int columns;
        double columnWidth;
    };
    const Case cases[] = {
        {0, 1, 0},
        {200, 1, 200},
        {280, 1, 280},
        {577, 1, 577},
        {578, 2, 280},
        {700, 2, 341},
        {876, 3, 280},
        {1200, 4, 286.5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WorkspaceColumns::count(c.width), c.columns) << c.width;
        EXPECT_DOUBLE_EQ(WorkspaceColumns::columnWidth(c.width), c.columnWidth) << c.width;
    }
}
