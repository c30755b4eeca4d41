/*
 * Bundles a conversation's insight entries and runs with a report computed from those runs, and
 * converts the bundle to and from JSON under its field names.
 */
#include "core/insights/SessionAnalysis.h"

namespace brivane {

SessionAnalysis SessionAnalysis::make(const QList<InsightEntry> &insights, const QList<InsightRun> &runs)
{
    SessionAnalysis analysis;
    analysis.schema_version = 1;
    analysis.insights = insights;
    analysis.runs = runs;
    // The report is computed only here; changing runs afterwards leaves it out of step until make
    // is called again.
    analysis.performance_report = InsightReport::of(runs);
    return analysis;
}

QJsonObject SessionAnalysis::toJson() const
{
    return QJsonObject {
        {QStringLiteral("schema_version"), schema_version},
        {QStringLiteral("insights"), json::fromList(insights, &InsightEntry::toJson)},
        {QStringLiteral("runs"), json::fromList(runs, &InsightRun::toJson)},
        {QStringLiteral("performance_report"), performance_report.toJson()},
    };
}

JsonResult<SessionAnalysis> SessionAnalysis::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SessionAnalysis"));
    SessionAnalysis analysis;
    // The stored version is taken as it is, not checked against 1.
    analysis.schema_version = r.integer(QStringLiteral("schema_version"));
    analysis.insights = r.list(QStringLiteral("insights"), &InsightEntry::fromJson);
    analysis.runs = r.list(QStringLiteral("runs"), &InsightRun::fromJson);
    analysis.performance_report = r.value(QStringLiteral("performance_report"), &InsightReport::fromJson);
    return r.finish(std::move(analysis));
}

} // namespace brivane
