#pragma once

#include "core/foundation/Json.h"

#include <QString>

#include <optional>

namespace brivane {

// The timing of one service phase of one attempt, in milliseconds from the run's start.
struct InsightPhaseTiming {
    QString attemptID;
    QString phase; // "python", "research" or "insights"
    double startMs = 0;
    std::optional<double> endMs; // none while the phase is open

    bool operator==(const InsightPhaseTiming &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<InsightPhaseTiming> fromJson(const QJsonValue &value);
};

} // namespace brivane
