#pragma once

#include "core/foundation/Json.h"
#include "core/insights/InsightEntry.h"
#include "core/insights/InsightReport.h"
#include "core/insights/InsightRun.h"

#include <QList>

namespace brivane {

// A conversation's insight cards, the runs behind them and their performance report.
// Its field names are also its JSON keys.
struct SessionAnalysis {
    qint64 schema_version = 1;
    QList<InsightEntry> insights;
    QList<InsightRun> runs;
    InsightReport performance_report;

    // Version 1 with a freshly computed report of the runs.
    [[nodiscard]] static SessionAnalysis make(const QList<InsightEntry> &insights, const QList<InsightRun> &runs);

    bool operator==(const SessionAnalysis &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SessionAnalysis> fromJson(const QJsonValue &value);
};

} // namespace brivane
