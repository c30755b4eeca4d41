#pragma once

#include "core/foundation/Json.h"

#include <optional>

namespace brivane {

// Count and statistics of a list of durations in milliseconds.
struct LatencySummary {
    qint64 count = 0;
    std::optional<double> meanMs;
    std::optional<double> p50Ms;
    std::optional<double> p95Ms;
    std::optional<double> maxMs;

    bool operator==(const LatencySummary &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<LatencySummary> fromJson(const QJsonValue &value);
};

} // namespace brivane
