/*
 * Checks the arithmetic that sizes a request: default effort, context window, response timeout,
 * the ladder of selection targets, the fit check and the calibration factor. Every expected number
 * is fixed, so a change to a workload limit or a model window shows up here too.
 */
#include "core/modelservice/RequestBudget.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(RequestBudget, EffortAndWindowByModel)
{
    // With no effort given, the default depends on the model; a given effort comes back unchanged.
    EXPECT_EQ(RequestBudget::effectiveEffort("gpt-6-luna", std::nullopt), "none");
    EXPECT_EQ(RequestBudget::effectiveEffort("gpt-5.6-luna", std::nullopt), "none");
    EXPECT_EQ(RequestBudget::effectiveEffort("gpt-6.1-sol", std::nullopt), "low");
    EXPECT_EQ(RequestBudget::effectiveEffort("gpt-6-luna", QStringLiteral("high")), "high");

    for (const char *model : {"gpt-6-luna", "gpt-6.1-sol", "gpt-6-astra", "gpt-5.6-luna"})
        EXPECT_EQ(RequestBudget::contextWindow(model), 1050000) << model;
    // A model not listed falls back to a 128000-token window.
    EXPECT_EQ(RequestBudget::contextWindow("other-model"), 128000);

    EXPECT_EQ(RequestBudget::responseTimeoutSeconds(ContextWorkload::generate), 120);
    EXPECT_EQ(RequestBudget::responseTimeoutSeconds(ContextWorkload::compact), 35);
}

// The first entry is the workload's compacted target, present only once the size reaches the soft
// limit, so 127999 has none for generate. The rest halve it twice and end at 0: 80000, 40000,
// 20000, 0.
TEST(RequestBudget, SelectionTargetsFallFromTheCompactedTarget)
{
    using Targets = std::array<std::optional<qint64>, 4>;
    EXPECT_EQ(
        RequestBudget::selectionTargets(ContextWorkload::generate, 127999), (Targets {std::nullopt, 40000, 20000, 0}));
    EXPECT_EQ(RequestBudget::selectionTargets(ContextWorkload::generate, 128000), (Targets {80000, 40000, 20000, 0}));
    EXPECT_EQ(
        RequestBudget::selectionTargets(ContextWorkload::interpret, 23999), (Targets {std::nullopt, 8000, 4000, 0}));
    EXPECT_EQ(RequestBudget::selectionTargets(ContextWorkload::interpret, 24000), (Targets {16000, 8000, 4000, 0}));
    EXPECT_EQ(RequestBudget::selectionTargets(ContextWorkload::research, 2000), (Targets {16000, 8000, 4000, 0}));
}

TEST(RequestBudget, FitsTheHardLimitAndTheWindow)
{
    EXPECT_TRUE(RequestBudget::fits(32000, ContextWorkload::interpret, 1000, "gpt-6-luna"));
    EXPECT_FALSE(RequestBudget::fits(32001, ContextWorkload::interpret, 1000, "gpt-6-luna"));
    // 128000-token window: input + output + 8000 must stay within it.
    EXPECT_TRUE(RequestBudget::fits(100000, ContextWorkload::generate, 20000, "other"));
    // 100000 + 20000 + 8000 is exactly 128000, so one more input token no longer fits.
    EXPECT_FALSE(RequestBudget::fits(100001, ContextWorkload::generate, 20000, "other"));
    // The same request fits a model with the larger window, since 200000 also stays within the
    // 240000 hard limit.
    EXPECT_TRUE(RequestBudget::fits(200000, ContextWorkload::generate, 20000, "gpt-6-luna"));
}

// The factor is actual over estimate times 1.1, at least 1.0 and never below the previous one.
// 1500 / 1000 × 1.1 = 1.65, 1200 / 1000 × 1.1 = 1.32 keeps 1.65, and 500 / 1000 gives 0.55, raised
// to 1.0.
TEST(RequestBudget, CalibrationOnlyGrows)
{
    const double first = RequestBudget::calibrated(std::nullopt, 1500, 1000);
    EXPECT_DOUBLE_EQ(first, 1.65);
    EXPECT_DOUBLE_EQ(RequestBudget::calibrated(first, 1200, 1000), 1.65);
    EXPECT_DOUBLE_EQ(RequestBudget::calibrated(first, 2000, 1000), 2.2);
    EXPECT_DOUBLE_EQ(RequestBudget::calibrated(std::nullopt, 500, 1000), 1.0);
    EXPECT_DOUBLE_EQ(RequestBudget::calibrated(std::nullopt, 10, 0), 11.0) << "an estimate of 0 counts as 1";
}
