#pragma once

#include "core/insights/InsightRun.h"

#include <QDateTime>
#include <QList>

#include <functional>

namespace brivane {

// The conversation's insight runs in start order. A run is recorded once, changes only
// while it has no outcome, and the first finish wins, so late work of a cancelled run
// cannot alter its record.
class RunRecorder
{
public:
    [[nodiscard]] const QList<InsightRun> &runs() const { return m_runs; }

    // Appends the run unless one with its id is already recorded.
    void start(const InsightRun &run);
    // Applies `change` to the unfinished run with that id; nothing otherwise.
    void update(const QUuid &id, const std::function<void(InsightRun &)> &change);
    // Sets outcome, end time, elapsed time (negative or not a number: 0) and reason of
    // the unfinished run with that id; a displayed run also gets its display time.
    void finish(const QUuid &id, InsightOutcome outcome, double elapsedMs, const std::optional<QString> &reason,
        const QDateTime &now = QDateTime::currentDateTimeUtc());

    bool operator==(const RunRecorder &) const = default;

private:
    InsightRun *unfinished(const QUuid &id);

    QList<InsightRun> m_runs;
};

} // namespace brivane
