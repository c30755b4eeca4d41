/*
 * Summarizes a list of insight runs into outcome counts and display-time summaries for each kind
 * of run, and converts the report to and from JSON. of counts outcomes first, then collects
 * display times through displayTimes with a different filter for each summary. python is filled
 * only when some run asked for Python.
 */
#include "core/insights/InsightReport.h"

#include <algorithm>

namespace brivane {

namespace {

// Display times of the displayed runs that pass `include`, in run order.
template <class Include>
LatencySummary displayTimes(const QList<InsightRun> &runs, Include &&include)
{
    QList<double> values;
    for (const InsightRun &run : runs) {
        // Only displayed runs that recorded a display time contribute. A displayed run without
        // displayedMs is counted in outcomes but not here.
        if (run.outcome == InsightOutcome::displayed && run.displayedMs && include(run))
            values.append(*run.displayedMs);
    }
    return LatencySummary::of(values);
}

} // namespace

InsightReport InsightReport::of(const QList<InsightRun> &runs)
{
    InsightReport report;
    report.total = runs.size();
    for (const InsightRun &run : runs) {
        QString key;
        // A NO_NEW_VALUE reason overrides the outcome, and a run with no outcome counts as
        // interrupted. For example, runs {displayed, no outcome, failed with NO_NEW_VALUE} give
        // displayed 1, interrupted 1, not_needed 1.
        if (run.reason == QStringLiteral("NO_NEW_VALUE"))
            key = QStringLiteral("not_needed");
        else
            key = rawValue(run.outcome.value_or(InsightOutcome::interrupted));
        ++report.outcomes[key];
    }
    report.latency = displayTimes(runs, [](const InsightRun &) { return true; });
    // Analysis-only means no executed search, no cache hit and no Python request; an unset
    // pythonRequested counts as false.
    report.analysisOnly = displayTimes(runs, [](const InsightRun &run) {
        return !run.searchExecuted && !run.cacheHit && !run.pythonRequested.value_or(false);
    });
    // A cache hit goes only to cached, even when a search ran, so searched and cached never share
    // a run.
    report.searched = displayTimes(runs, [](const InsightRun &run) { return run.searchExecuted && !run.cacheHit; });
    report.cached = displayTimes(runs, [](const InsightRun &run) { return run.cacheHit; });
    // pythonRequested == true is false for an unset optional, so only runs that recorded true are
    // counted.
    const bool anyPython
        = std::any_of(runs.cbegin(), runs.cend(), [](const InsightRun &run) { return run.pythonRequested == true; });
    if (anyPython)
        report.python = displayTimes(runs, [](const InsightRun &run) { return run.pythonRequested == true; });
    return report;
}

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
