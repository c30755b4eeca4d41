/*
 * Converts insight outcomes to their raw names and parses them back by comparing the text with
 * each value in allInsightOutcomes.
 */
#include "core/insights/InsightOutcome.h"

namespace brivane {

QString rawValue(InsightOutcome outcome)
{
    switch (outcome) {
    case InsightOutcome::displayed:
        return QStringLiteral("displayed");
    case InsightOutcome::failed:
        return QStringLiteral("failed");
    case InsightOutcome::timed_out:
        return QStringLiteral("timed_out");
    case InsightOutcome::cancelled:
        return QStringLiteral("cancelled");
    case InsightOutcome::stale:
        return QStringLiteral("stale");
    case InsightOutcome::interrupted:
        return QStringLiteral("interrupted");
    }
    // Reached only when outcome holds a value that none of the cases name.
    return {};
}

std::optional<InsightOutcome> insightOutcomeFromRaw(QStringView raw)
{
    // A linear scan over the six outcomes; text that matches none of them gives nullopt.
    for (InsightOutcome outcome : allInsightOutcomes) {
        if (rawValue(outcome) == raw)
            return outcome;
    }
    return std::nullopt;
}

} // namespace brivane
