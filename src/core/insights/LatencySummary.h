#pragma once

#include "core/foundation/Json.h"

#include <QList>

#include <optional>

namespace brivane {

// Count and statistics of a list of durations in milliseconds.
struct LatencySummary {
    qint64 count = 0;
    std::optional<double> meanMs;
    std::optional<double> p50Ms;
    std::optional<double> p95Ms;
    std::optional<double> maxMs;

    // The summary of durations in any order: values that are not finite or below 0 are
    // left out; the median and the 95th percentile (from 20 values on) by nearest rank.
    [[nodiscard]] static LatencySummary of(const QList<double> &valuesMs);

    bool operator==(const LatencySummary &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<LatencySummary> fromJson(const QJsonValue &value);
};

} // namespace brivane
