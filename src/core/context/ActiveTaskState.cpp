#include "core/context/ActiveTaskState.h"

#include <QStringList>

namespace brivane {

namespace {

QList<ContextEventFacts> factsOf(const QList<ContextEvent> &events)
{
    QList<ContextEventFacts> facts;
    facts.reserve(events.size());
    for (const ContextEvent &event : events)
        facts.append(ContextEventFacts::of(event));
    return facts;
}

} // namespace

ActiveTaskState::ActiveTaskState(const QList<ContextEvent> &events, const QSet<QString> &protectedIDs)
    : ActiveTaskState(events, factsOf(events), protectedIDs)
{ }

ActiveTaskState::ActiveTaskState(
    const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, const QSet<QString> &protectedIDs)
{
    qsizetype start = 0;
    for (qsizetype i = events.size() - 1; i >= 0; --i) {
        if (events[i].kind == ContextEvent::Kind::interviewer && facts[i].topicChange) {
            start = i;
            break;
        }
    }

    bool anchored = false;
    QStringList entries;
    for (qsizetype i = start; i < events.size(); ++i) {
        const ContextEvent &event = events[i];
        const ContextEventFacts &known = facts[i];
        if (!isSpeech(event.kind))
            continue;
        // The anchor is chosen before protected events are set aside.
        const bool isAnchor = !anchored && event.kind == ContextEvent::Kind::interviewer && !known.acknowledgment;
        anchored = anchored || isAnchor;
        if (protectedIDs.contains(event.id))
            continue;
        const QString &lines = isAnchor ? event.text : known.constraintLines;
        if (!isAnchor && lines.isEmpty())
            continue;
        entries.append(known.rendered.left(known.labelSize) + QStringLiteral("] ") + lines);
    }
    evidence = entries.join(QStringLiteral("\n\n"));
}

} // namespace brivane
