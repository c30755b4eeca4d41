/*
 * Compares two snapshots of the session's transcript segments and prompt cards, and builds the
 * display titles for transcript segments and trace events. Both comparisons first index the
 * earlier list by id, then walk the later list in order. The results therefore follow the current
 * list's order, and an item that was removed is never reported.
 */
#include "app/session/SessionRecords.h"

#include "core/foundation/NumberText.h"

#include <QHash>
#include <QSet>

namespace brivane {

QList<Transcript> SessionRecords::changedTranscripts(
    const QList<Transcript> &previous, const QList<Transcript> &current)
{
    // Holds pointers into `previous`, so the lookups stay valid only while that list is alive.
    // insert() overwrites an existing key, so a repeated id keeps its last segment.
    QHash<QString, const Transcript *> before;
    before.reserve(previous.size());
    for (const Transcript &segment : previous)
        before.insert(segment.id, &segment);
    QList<Transcript> changed;
    for (const Transcript &segment : current) {
        const auto found = before.constFind(segment.id);
        // A segment whose id is absent counts as new; otherwise Transcript's operator== decides,
        // so a segment with the same id and edited text is returned.
        if (found == before.constEnd() || !(**found == segment))
            changed.append(segment);
    }
    return changed;
}

QList<PromptEntry> SessionRecords::newPrompts(const QList<PromptEntry> &previous, const QList<PromptEntry> &current)
{
    QSet<QUuid> known;
    known.reserve(previous.size());
    for (const PromptEntry &card : previous)
        known.insert(card.id);
    QList<PromptEntry> added;
    for (const PromptEntry &card : current) {
        if (!known.contains(card.id))
            added.append(card);
    }
    return added;
}

QString SessionRecords::transcriptTitle(const Transcript &segment)
{
    return segment.speaker == Speaker::candidate ? QStringLiteral("You") : QStringLiteral("Interviewer");
}

QString SessionRecords::traceTitle(const ModelTraceEvent &event)
{
    // With no elapsed value the time reads "started". Otherwise it is fixedText at precision 3
    // followed by "s", as in the header's "1.500s".
    const QString time = event.elapsed ? fixedText(*event.elapsed, 3) + QLatin1Char('s') : QStringLiteral("started");
    return rawValue(event.workload) + QStringLiteral(" · ") + event.path + QStringLiteral(" · ") + time;
}

} // namespace brivane
