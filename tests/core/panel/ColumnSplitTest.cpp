#include "core/panel/ColumnSplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brivane;

namespace column_split_test {

const QStringList allColumns {QStringLiteral("live"), QStringLiteral("quick"), QStringLiteral("insights")};

void expectWidths(const QList<double> &actual, const QList<double> &expected, const char *name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << name << " column " << i;
}

TEST(ColumnSplitTest, WidthsFollowTheWeights)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        QStringList keys;
        ColumnWeights weights;
        double offered;
        QList<double> expected;
    };
    const QList<Case> cases {
        {"defaults, three columns", allColumns, {}, 940, {277.8, 296.32, 351.88}},
        {"insights floor, total above 1", allColumns, {0.5, 0.45}, 1014, {500 / 1.05, 450 / 1.05, 100 / 1.05}},
        {"two columns share 0.30 : 0.32", {QStringLiteral("live"), QStringLiteral("quick")}, {}, 627, {300, 320}},
        {"one column takes everything", {QStringLiteral("quick")}, {}, 500, {500}},
        {"tiny area keeps one point", allColumns, {}, 5, {0.3, 0.32, 0.38}},
        {"stored weight out of range reads as default", allColumns, {1.5, -0.2}, 940, {277.8, 296.32, 351.88}},
        {"stored weight not a number reads as default", allColumns, {nan, 0.32}, 940, {277.8, 296.32, 351.88}},
        {"zero total lays out with the defaults", {QStringLiteral("live"), QStringLiteral("quick")}, {0, 0}, 627,
            {300, 320}},
    };
    for (const Case &c : cases)
        expectWidths(ColumnSplit::widths(c.keys, c.weights, c.offered), c.expected, c.name);
}

TEST(ColumnSplitTest, WeightsOfKeys)
{
    const ColumnWeights weights {0.2, 0.5};
    EXPECT_DOUBLE_EQ(weights.weight(u"live"), 0.2);
    EXPECT_DOUBLE_EQ(weights.weight(u"quick"), 0.5);
    EXPECT_DOUBLE_EQ(weights.weight(u"insights"), 0.3);
    EXPECT_DOUBLE_EQ((ColumnWeights {0.6, 0.35}).weight(u"insights"), 0.1);
}

TEST(ColumnSplitTest, DraggingKeepsBothColumnsAboveTheMinimum)
{
    const double available = 926; // fresh defaults in a 940-point area
    struct Case {
        const char *name;
        double l0, r0, translation, available, expected;
    };
    const QList<Case> cases {
        {"free move", 0.30, 0.32, 92.6, available, 0.40},
        {"no movement keeps the pair", 0.30, 0.32, 0, available, 0.30},
        {"left stops at 140 points", 0.30, 0.32, -500, available, 140 / available},
        {"right stops at 140 points", 0.30, 0.32, 500, available, 0.62 - 140 / available},
        {"narrow pair uses 35 percent", 0.30, 0.10, -500, 300, 0.35 * 0.40},
        {"too narrow column is widened at once", 0.05, 0.57, 0, available, 140 / available},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ColumnSplit::draggedLeft(c.l0, c.r0, c.translation, c.available, 1.0), c.expected, 1e-9) << c.name;
}

TEST(ColumnSplitTest, StoringAPairKeepsTheThirdColumn)
{
    struct Case {
        const char *name;
        const char16_t *left;
        const char16_t *right;
        double a, b;
        ColumnWeights expected;
    };
    const QList<Case> cases {
        {"live and quick", u"live", u"quick", 0.4, 0.22, {0.4, 0.22}},
        {"quick and insights rewrites live", u"quick", u"insights", 0.28, 0.42, {0.30, 0.28}},
        {"live and insights rewrites quick", u"live", u"insights", 0.25, 0.43, {0.25, 0.32}},
        {"insights and live", u"insights", u"live", 0.4, 0.28, {0.28, 0.32}},
        {"insights and quick", u"insights", u"quick", 0.33, 0.35, {0.32, 0.35}},
    };
    for (const Case &c : cases) {
        ColumnWeights weights;
        weights.setPair(QStringView(c.left), QStringView(c.right), c.a, c.b);
        EXPECT_NEAR(weights.live, c.expected.live, 1e-9) << c.name;
        EXPECT_NEAR(weights.quick, c.expected.quick, 1e-9) << c.name;
    }
    // Dragging between quick prompts and insights leaves the insights column at its dragged weight.
    ColumnWeights weights;
    weights.setPair(u"quick", u"insights", 0.5, 0.2);
    EXPECT_NEAR(weights.weight(u"insights"), 0.2, 1e-9);
}

} // namespace column_split_test
