/*
 * Maps each insight mode to its raw text and back. Parsing compares the text with each mode in
 * allInsightModes, so only exact, case-sensitive raw values match.
 */
#include "core/insights/InsightMode.h"

namespace brivane {

QString rawValue(InsightMode mode)
{
    switch (mode) {
    case InsightMode::off: return QStringLiteral("Off");
    case InsightMode::automatic: return QStringLiteral("Auto");
    case InsightMode::onDemand: return QStringLiteral("On demand");
    }
    return {};
}

std::optional<InsightMode> insightModeFromRaw(QStringView raw)
{
    for (InsightMode mode : allInsightModes) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace brivane
