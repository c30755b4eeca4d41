/*
 * Checks LatencySummary::of: negative, NaN and infinite values are dropped, while -0.0 is kept.
 * The fields after the count are the mean (300 and 100 give 200), the nearest-rank median (the
 * lower middle, 100), and a high percentile. That percentile appears only from 20 values
 * (ceil(0.95 × 20) = 19), followed by the maximum.
 */
#include "core/insights/LatencySummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

using namespace brivane;

namespace latency_summary_test {

// Shuffled with a fixed seed, so results cannot depend on input order yet stay repeatable.
QList<double> range(int from, int to)
{
    QList<double> values;
    for (int v = from; v <= to; ++v)
        values.append(v);
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    return values;
}

TEST(LatencySummary, NearestRankStatistics)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QList<double> values;
        LatencySummary expected;
    };
    const QList<Case> cases = {
        {{}, {0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {{-1, nan, inf, -inf}, {0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {{1200}, {1, 1200, 1200, std::nullopt, 1200}},
        {{300, 100}, {2, 200, 100, std::nullopt, 300}},
        {{-0.0, 4, 2}, {3, 2, 2, std::nullopt, 4}},
        {range(1, 19), {19, 10, 10, std::nullopt, 19}},
        {range(1, 20), {20, 10.5, 10, 19, 20}},
        {range(1, 21), {21, 11, 11, 20, 21}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LatencySummary::of(c.values), c.expected) << c.values.size();
    // An empty summary writes only its count.
    EXPECT_EQ(LatencySummary::of({}).toJson(), (QJsonObject {{"count", 0}}));
}

} // namespace latency_summary_test
