#pragma once

#include "core/insights/InsightRun.h"
#include "core/insights/LatencySummary.h"
#include "core/insights/SessionAnalysis.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// One line of the insight report; `secondary` lines use the secondary colour.
struct InsightReportLine {
    QString text;
    bool secondary = false;

    bool operator==(const InsightReportLine &) const = default;
};

// One run's collapsible entry.
struct InsightReportRun {
    QUuid id;
    QString label;
    QString timings;
    QString usage;

    bool operator==(const InsightReportRun &) const = default;
};

// The texts of the insight report view, computed anew from the analysis.
struct InsightReportText {
    bool empty = true; // shows only `emptyText`
    QList<InsightReportLine> lines; // after the "AI performance" title, in order
    QList<InsightReportRun> runs;

    static inline const QString emptyText = QStringLiteral("No deeper analysis was used in this session.");

    [[nodiscard]] static InsightReportText of(const std::optional<SessionAnalysis> &analysis);
};

// "%.1f s" of milliseconds, or "—" when absent.
[[nodiscard]] QString reportDuration(const std::optional<double> &ms);

} // namespace brivane
