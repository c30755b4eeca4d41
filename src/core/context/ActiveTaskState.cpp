#include "core/context/ActiveTaskState.h"

#include <vector>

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

constexpr QStringView entrySeparator = u"\n\n";
constexpr QStringView labelEnd = u"] ";

} // namespace

ActiveTaskState::ActiveTaskState(const QList<ContextEvent> &events, const QSet<QString> &protectedIDs)
    : ActiveTaskState(events, factsOf(events), protectedIDs)
{ }

ActiveTaskState::ActiveTaskState(
    const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, const QSet<QString> &protectedIDs)
    : evidence(write(events, facts, protectedIDs, {}))
{ }

QString ActiveTaskState::write(const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts,
    const QSet<QString> &protectedIDs, QStringView lead)
{
    qsizetype start = 0;
    for (qsizetype i = events.size() - 1; i >= 0; --i) {
        if (events[i].kind == ContextEvent::Kind::interviewer && facts[i].topicChange) {
            start = i;
            break;
        }
    }

    // The entries are found first and written after, into one string of the right size.
    struct Entry {
        qsizetype index;
        bool anchor;
    };
    std::vector<Entry> entries;
    qsizetype size = lead.size();
    bool anchored = false;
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
        size += (entries.empty() ? 0 : entrySeparator.size()) + known.labelSize + labelEnd.size() + lines.size();
        entries.push_back(Entry {i, isAnchor});
    }
    if (entries.empty())
        return {};

    QString out;
    out.reserve(size);
    out += lead;
    bool first = true;
    for (const Entry &entry : entries) {
        if (!first)
            out += entrySeparator;
        first = false;
        const ContextEventFacts &known = facts[entry.index];
        out += QStringView(known.rendered).first(known.labelSize);
        out += labelEnd;
        out += entry.anchor ? events[entry.index].text : known.constraintLines;
    }
    return out;
}

} // namespace brivane
