/*
 * Builds the plain texts of the insight report from a session analysis: a headline of task counts,
 * latency figures, outcome tallies, latency summaries per category, usage and cost summed over
 * runs, up to two advice lines, and three texts for each run. The helpers above `of` format
 * optional values with fixed fallbacks, so absent data reads as a dash, "unknown" or "Insufficient
 * samples" rather than as zero. `of` only reads the analysis and returns a new value, which the
 * view then lays out. An absent analysis, or one with no runs, yields the default value, whose
 * `empty` flag stays true.
 */
#include "app/insights/InsightReportText.h"

#include "core/foundation/NumberText.h"
#include "core/insights/InsightOutcome.h"

namespace brivane {

namespace {

const QString dot = QStringLiteral(" \u00b7 ");

// Unlike other durations, an absent P95 reads "Insufficient samples" rather than a dash.
QString p95(const std::optional<double> &ms)
{
    return ms ? reportDuration(ms) : QStringLiteral("Insufficient samples");
}

QString count(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("unknown");
}

// An outcome key missing from the map counts as zero.
qint64 outcomeCount(const InsightReport &report, const QString &key)
{
    return report.outcomes.value(key, 0);
}

QString summaryLine(const QString &label, const LatencySummary &summary)
{
    return label + QStringLiteral(": ") + QString::number(summary.count) + QStringLiteral(" displayed \u00b7 P50 ")
        + reportDuration(summary.p50Ms) + QStringLiteral(" \u00b7 P95 ") + p95(summary.p95Ms);
}

} // namespace

// Milliseconds are divided by 1000 and written with one decimal through fixedText. For example,
// 1234 ms becomes 1.234 seconds, which is then written to one decimal.
QString reportDuration(const std::optional<double> &ms)
{
    if (!ms)
        return QStringLiteral("\u2014");
    return fixedText(*ms / 1000.0, 1) + QStringLiteral(" s");
}

InsightReportText InsightReportText::of(const std::optional<SessionAnalysis> &analysis)
{
    InsightReportText text;
    // With no runs there is nothing to report, so the default value with `empty` still true is
    // returned, even if the report itself holds counts.
    if (!analysis || analysis->runs.isEmpty())
        return text;
    text.empty = false;
    const InsightReport &report = analysis->performance_report;
    const QList<InsightRun> &runs = analysis->runs;
    auto add = [&text](const QString &line, bool secondary = false) { text.lines.append({line, secondary}); };

    add(QString::number(report.total) + QStringLiteral(" tasks \u00b7 ")
        + QString::number(outcomeCount(report, QStringLiteral("displayed"))) + QStringLiteral(" displayed"));
    add(QStringLiteral("Mean ") + reportDuration(report.latency.meanMs) + QStringLiteral(" \u00b7 P50 ")
        + reportDuration(report.latency.p50Ms) + QStringLiteral(" \u00b7 P95 ") + p95(report.latency.p95Ms)
        + QStringLiteral(" \u00b7 Longest ") + reportDuration(report.latency.maxMs));
    add(QStringLiteral("Latency statistics include displayed results only. All other outcomes are listed below."), true);
    // QMap iterates its keys in ascending order.
    for (auto it = report.outcomes.cbegin(); it != report.outcomes.cend(); ++it)
        add(it.key() + QStringLiteral(": ") + QString::number(it.value()));
    add(summaryLine(QStringLiteral("Analysis only"), report.analysisOnly));
    add(summaryLine(QStringLiteral("Web search"), report.searched));
    add(summaryLine(QStringLiteral("Cached research"), report.cached));
    // The Python summary is optional. When it is absent, a default LatencySummary is shown, with
    // its count and durations at their defaults.
    add(summaryLine(QStringLiteral("Python tests"), report.python.value_or(LatencySummary{})));

    // Absent per-run values count as zero in these sums. `costs` counts only the runs that carry a
    // cost, so that a partial total can be flagged.
    qint64 input = 0, output = 0, tools = 0, python = 0, costs = 0;
    double cost = 0, research = 0, synthesis = 0;
    bool partialUsage = false;
    for (const InsightRun &run : runs) {
        input += run.inputTokens.value_or(0);
        output += run.outputTokens.value_or(0);
        tools += run.toolCalls.value_or(0);
        python += run.pythonCalls.value_or(0);
        // Comparing with true makes both false and absent `usageComplete` mark the usage as
        // partial.
        partialUsage = partialUsage || run.usageComplete != true;
        if (run.estimatedCostUSD) {
            cost += *run.estimatedCostUSD;
            ++costs;
        }
        research += run.researchMs.value_or(0);
        synthesis += run.synthesisMs.value_or(0);
    }
    add(QStringLiteral("Known usage: ") + QString::number(input) + QStringLiteral(" input tokens \u00b7 ")
        + QString::number(output) + QStringLiteral(" output tokens \u00b7 ") + QString::number(tools)
        + QStringLiteral(" searches \u00b7 ") + QString::number(python) + QStringLiteral(" Python calls")
        + (partialUsage ? QStringLiteral(" \u00b7 Partial statistics") : QString()));
    if (costs == 0) {
        add(QStringLiteral("Estimated cost unavailable \u00b7 no complete usage and rate card"));
    } else {
        // Cost is written to four decimals. If only some runs carried a cost, for example 2 of 3,
        // the partial suffix is added.
        add(QStringLiteral("Estimated cost: $") + fixedText(cost, 4)
            + (costs < runs.size() ? QStringLiteral(" \u00b7 Partial statistics") : QString()));
    }
    // This is an integer form of "stale is at least a third of the total". For example, 2 stale of
    // 6 gives 6 >= 6, so the line shows. A total of 0 always shows it, since 0 >= 0.
    if (3 * outcomeCount(report, QStringLiteral("stale")) >= report.total)
        add(QStringLiteral("Several tasks became stale before completion. Review question changes and task duration."),
            true);
    if (research > synthesis)
        add(QStringLiteral("More observed time was spent on web research than synthesis."), true);

    // The Python figure is the known call count; failing that, "unknown" if Python was requested,
    // and otherwise "not requested".
    for (const InsightRun &run : runs) {
        QString pythonText;
        if (run.pythonCalls)
            pythonText = QString::number(*run.pythonCalls);
        else
            pythonText = run.pythonRequested == true ? QStringLiteral("unknown") : QStringLiteral("not requested");
        // The label uses the displayed time when present and otherwise the elapsed time. A run
        // with no outcome reads "interrupted".
        text.runs.append({
            run.id,
            run.question + dot + (run.outcome ? rawValue(*run.outcome) : QStringLiteral("interrupted")) + dot
                + reportDuration(run.displayedMs ? run.displayedMs : std::optional<double>(run.elapsedMs)),
            QStringLiteral("Research ") + reportDuration(run.researchMs) + QStringLiteral(" \u00b7 Synthesis ")
                + reportDuration(run.synthesisMs) + QStringLiteral(" \u00b7 First text ")
                + reportDuration(run.firstTextMs),
            run.model + dot + run.effort + QStringLiteral(" \u00b7 Input ") + count(run.inputTokens)
                + QStringLiteral(" \u00b7 Output ") + count(run.outputTokens) + QStringLiteral(" \u00b7 Searches ")
                + count(run.toolCalls) + QStringLiteral(" \u00b7 Python ") + pythonText,
        });
    }
    return text;
}

} // namespace brivane
