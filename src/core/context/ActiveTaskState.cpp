#include "core/context/ActiveTaskState.h"

#include "core/foundation/TextUnits.h"
#include "core/modelservice/ContextTokens.h"

#include <algorithm>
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

// Stands for the entries left out when the block is held to its bound.
QString omissionLine(qsizetype count)
{
    return u'[' + QString::number(count)
        + (count == 1 ? QStringLiteral(" older entry left out for length]")
                      : QStringLiteral(" older entries left out for length]"));
}

} // namespace

ActiveTaskState::ActiveTaskState(const QList<ContextEvent> &events, const QSet<QString> &protectedIDs)
    : ActiveTaskState(events, factsOf(events), protectedIDs)
{ }

ActiveTaskState::ActiveTaskState(
    const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, const QSet<QString> &protectedIDs)
    : evidence(write(events, facts, protectedIDs, {}))
{ }

qint64 ActiveTaskState::tokenBound()
{
    return (hardLimit(smallestWorkload) - compactedTarget(smallestWorkload)) / 2;
}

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
        if (!isAnchor && known.constraintLines.isEmpty())
            continue;
        entries.push_back(Entry {i, isAnchor});
    }
    if (entries.empty())
        return {};

    const auto linesOf = [&](const Entry &entry) -> const QString & {
        return entry.anchor ? events[entry.index].text : facts[entry.index].constraintLines;
    };
    const auto labelOf = [&](const Entry &entry) {
        const ContextEventFacts &known = facts[entry.index];
        return QStringView(known.rendered).first(known.labelSize);
    };
    const auto sizeOf = [&](const Entry &entry) {
        Utf8Size size = utf8Size(labelOf(entry));
        size += utf8Size(labelEnd);
        size += utf8Size(linesOf(entry));
        return size;
    };
    const Utf8Size separatorSize = utf8Size(entrySeparator);
    const qint64 bound = tokenBound();

    // The newest entries are measured first, so a long task stops the count early.
    Utf8Size whole = utf8Size(lead);
    bool fits = true;
    for (auto it = entries.crbegin(); it != entries.crend() && fits; ++it) {
        whole += sizeOf(*it);
        if (it != entries.crbegin())
            whole += separatorSize;
        fits = ContextTokens::estimate(whole) <= bound;
    }

    // Past the bound: the anchor whole, one line for the entries left out, and as many of the
    // newest others as fit beside them. The line is reserved at its longest count.
    const auto anchor = std::find_if(entries.cbegin(), entries.cend(), [](const Entry &e) { return e.anchor; });
    const qsizetype others = qsizetype(entries.size()) - (anchor != entries.cend() ? 1 : 0);
    qsizetype keptFrom = 0; // entries before this position, the anchor aside, are left out
    if (!fits && others > 0) {
        Utf8Size kept = utf8Size(lead);
        kept += utf8Size(omissionLine(others));
        if (anchor != entries.cend()) {
            kept += sizeOf(*anchor);
            kept += separatorSize;
        }
        keptFrom = qsizetype(entries.size());
        for (qsizetype k = keptFrom - 1; k >= 0; --k) {
            if (entries[k].anchor)
                continue;
            Utf8Size more = kept;
            more += separatorSize;
            more += sizeOf(entries[k]);
            if (ContextTokens::estimate(more) > bound)
                break;
            kept = more;
            keptFrom = k;
        }
    }
    qsizetype omitted = 0;
    for (qsizetype k = 0; k < keptFrom; ++k)
        omitted += entries[k].anchor ? 0 : 1;

    qsizetype size = lead.size();
    for (qsizetype k = 0; k < qsizetype(entries.size()); ++k) {
        if (entries[k].anchor || k >= keptFrom)
            size += entrySeparator.size() + labelOf(entries[k]).size() + labelEnd.size() + linesOf(entries[k]).size();
    }
    const QString omission = omitted > 0 ? omissionLine(omitted) : QString();
    size += omission.size() + entrySeparator.size();

    QString out;
    out.reserve(size);
    out += lead;
    bool first = true;
    const auto separate = [&] {
        if (!first)
            out += entrySeparator;
        first = false;
    };
    bool omissionWritten = omitted == 0;
    for (qsizetype k = 0; k < qsizetype(entries.size()); ++k) {
        const Entry &entry = entries[k];
        if (!entry.anchor && k < keptFrom) {
            // The line stands where the first entry left out stood.
            if (!omissionWritten) {
                separate();
                out += omission;
                omissionWritten = true;
            }
            continue;
        }
        separate();
        out += labelOf(entry);
        out += labelEnd;
        out += linesOf(entry);
    }
    return out;
}

} // namespace brivane
