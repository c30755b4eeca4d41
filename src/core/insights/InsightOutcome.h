#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brivane {

// How an insight run ended. The raw values are the case names.
enum class InsightOutcome { displayed, failed, timed_out, cancelled, stale, interrupted };

inline constexpr std::array<InsightOutcome, 6> allInsightOutcomes {InsightOutcome::displayed, InsightOutcome::failed,
    InsightOutcome::timed_out, InsightOutcome::cancelled, InsightOutcome::stale, InsightOutcome::interrupted};

[[nodiscard]] QString rawValue(InsightOutcome outcome);
[[nodiscard]] std::optional<InsightOutcome> insightOutcomeFromRaw(QStringView raw);

} // namespace brivane
