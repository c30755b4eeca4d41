#pragma once

#include "core/foundation/Json.h"
#include "core/insights/InsightRun.h"
#include "core/insights/LatencySummary.h"

#include <QMap>
#include <QString>

#include <optional>

namespace brivane {

// The performance report of a conversation's insight runs. A stored report is read as
// stored, never recomputed.
struct InsightReport {
    qint64 total = 0;
    QMap<QString, qint64> outcomes; // outcome raw value or "not_needed" → runs
    LatencySummary latency;
    LatencySummary analysisOnly;
    LatencySummary searched;
    LatencySummary cached;
    std::optional<LatencySummary> python;

    // The report of a list of runs, computed in full.
    [[nodiscard]] static InsightReport of(const QList<InsightRun> &runs);

    bool operator==(const InsightReport &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<InsightReport> fromJson(const QJsonValue &value);
};

} // namespace brivane
