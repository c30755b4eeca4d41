/*
 * Keeps insight runs in a list and routes every change through unfinished(), which finds a run by
 * id only while its outcome is unset. Once finish sets the outcome, later update and finish calls
 * for that id do nothing.
 */
#include "core/insights/RunRecorder.h"

#include <algorithm>

namespace brivane {

void RunRecorder::start(const InsightRun &run)
{
    // A repeated start is ignored, so the first recorded version of the run stays.
    const bool known = std::any_of(m_runs.cbegin(), m_runs.cend(), [&](const InsightRun &r) { return r.id == run.id; });
    if (!known)
        m_runs.append(run);
}

InsightRun *RunRecorder::unfinished(const QUuid &id)
{
    const auto found = std::find_if(m_runs.begin(), m_runs.end(), [&](const InsightRun &r) { return r.id == id; });
    if (found == m_runs.end() || found->outcome)
        return nullptr;
    return &*found;
}

void RunRecorder::update(const QUuid &id, const std::function<void(InsightRun &)> &change)
{
    if (InsightRun *run = unfinished(id))
        change(*run);
}

void RunRecorder::finish(
    const QUuid &id, InsightOutcome outcome, double elapsedMs, const std::optional<QString> &reason, const QDateTime &now)
{
    InsightRun *run = unfinished(id);
    if (!run)
        return;
    const double elapsed = elapsedMs >= 0 ? elapsedMs : 0; // NaN fails the test too
    run->outcome = outcome;
    run->endedAt = now.toUTC().toString(Qt::ISODate);
    // This turns -0 into 0. For example, -5 and NaN both end as 0, while 1250 stays 1250.
    run->elapsedMs = elapsed == 0 ? 0.0 : elapsed;
    run->reason = reason;
    if (outcome == InsightOutcome::displayed)
        run->displayedMs = run->elapsedMs;
}

} // namespace brivane
