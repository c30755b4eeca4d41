#include "core/insights/InsightReport.h"

namespace brivane {

QJsonObject InsightReport::toJson() const
{
    QJsonObject o {
        {QStringLiteral("total"), total},
        {QStringLiteral("outcomes"), json::fromMap(outcomes, [](qint64 n) { return QJsonValue(n); })},
        {QStringLiteral("latency"), latency.toJson()},
        {QStringLiteral("analysisOnly"), analysisOnly.toJson()},
        {QStringLiteral("searched"), searched.toJson()},
        {QStringLiteral("cached"), cached.toJson()},
    };
    json::putOptional(o, QStringLiteral("python"), python, &LatencySummary::toJson);
    return o;
}

JsonResult<InsightReport> InsightReport::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("InsightReport"));
    InsightReport report;
    report.total = r.integer(QStringLiteral("total"));
    report.outcomes = r.map(QStringLiteral("outcomes"), [](const QJsonValue &v) { return json::toInteger(v); });
    report.latency = r.value(QStringLiteral("latency"), &LatencySummary::fromJson);
    report.analysisOnly = r.value(QStringLiteral("analysisOnly"), &LatencySummary::fromJson);
    report.searched = r.value(QStringLiteral("searched"), &LatencySummary::fromJson);
    report.cached = r.value(QStringLiteral("cached"), &LatencySummary::fromJson);
    report.python = r.optValue(QStringLiteral("python"), &LatencySummary::fromJson);
    return r.finish(std::move(report));
}

} // namespace brivane
