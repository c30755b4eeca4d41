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

// The entries of the evidence, oldest first: the task's anchor and the constraint lines
// since the last topic change. They are chosen first and written after, into one string
// of the right size.
class TaskEntries
{
public:
    TaskEntries(
        const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, const QSet<QString> &protectedIDs)
        : m_events(events)
        , m_facts(facts)
    {
        qsizetype start = 0;
        for (qsizetype i = events.size() - 1; i >= 0; --i) {
            if (events[i].kind == ContextEvent::Kind::interviewer && facts[i].topicChange) {
                start = i;
                break;
            }
        }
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
            m_entries.push_back(Entry {i, isAnchor});
        }
    }

    [[nodiscard]] bool empty() const { return m_entries.empty(); }

    // Where the kept entries start: the entries before it, the anchor aside, are left out.
    // Past the bound the anchor stays whole, one line stands for the entries left out, and
    // as many of the newest others as fit are kept beside them.
    [[nodiscard]] qsizetype keptFrom(QStringView lead, qint64 bound) const
    {
        const Utf8Size separatorSize = utf8Size(entrySeparator);
        // The newest entries are measured first, so a long task stops the count early.
        Utf8Size whole = utf8Size(lead);
        bool fits = true;
        for (auto it = m_entries.crbegin(); it != m_entries.crend() && fits; ++it) {
            whole += sizeOf(*it);
            if (it != m_entries.crbegin())
                whole += separatorSize;
            fits = ContextTokens::estimate(whole) <= bound;
        }
        const auto anchor = std::find_if(m_entries.cbegin(), m_entries.cend(), [](const Entry &e) { return e.anchor; });
        const qsizetype others = qsizetype(m_entries.size()) - (anchor != m_entries.cend() ? 1 : 0);
        if (fits || others == 0)
            return 0;

        // The line is reserved at its longest count.
        Utf8Size kept = utf8Size(lead);
        kept += utf8Size(omissionLine(others));
        if (anchor != m_entries.cend()) {
            kept += sizeOf(*anchor);
            kept += separatorSize;
        }
        qsizetype from = qsizetype(m_entries.size());
        for (qsizetype k = from - 1; k >= 0; --k) {
            if (m_entries[k].anchor)
                continue;
            Utf8Size more = kept;
            more += separatorSize;
            more += sizeOf(m_entries[k]);
            if (ContextTokens::estimate(more) > bound)
                break;
            kept = more;
            from = k;
        }
        return from;
    }

    // The evidence behind `lead`: the anchor and the entries from `keptFrom` on, with the
    // line for those left out where the first of them stood.
    [[nodiscard]] QString written(QStringView lead, qsizetype keptFrom) const
    {
        qsizetype omitted = 0;
        for (qsizetype k = 0; k < keptFrom; ++k)
            omitted += m_entries[k].anchor ? 0 : 1;

        qsizetype size = lead.size();
        for (qsizetype k = 0; k < qsizetype(m_entries.size()); ++k) {
            if (m_entries[k].anchor || k >= keptFrom)
                size += entrySeparator.size() + labelOf(m_entries[k]).size() + labelEnd.size()
                    + linesOf(m_entries[k]).size();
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
        for (qsizetype k = 0; k < qsizetype(m_entries.size()); ++k) {
            const Entry &entry = m_entries[k];
            if (!entry.anchor && k < keptFrom) {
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

private:
    struct Entry {
        qsizetype index;
        bool anchor;
    };

    [[nodiscard]] const QString &linesOf(const Entry &entry) const
    {
        return entry.anchor ? m_events[entry.index].text : m_facts[entry.index].constraintLines;
    }
    [[nodiscard]] QStringView labelOf(const Entry &entry) const
    {
        const ContextEventFacts &known = m_facts[entry.index];
        return QStringView(known.rendered).first(known.labelSize);
    }
    [[nodiscard]] Utf8Size sizeOf(const Entry &entry) const
    {
        Utf8Size size = utf8Size(labelOf(entry));
        size += utf8Size(labelEnd);
        size += utf8Size(linesOf(entry));
        return size;
    }

    const QList<ContextEvent> &m_events;
    const QList<ContextEventFacts> &m_facts;
    std::vector<Entry> m_entries;
};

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
    const TaskEntries entries(events, facts, protectedIDs);
    if (entries.empty())
        return {};
    return entries.written(lead, entries.keptFrom(lead, tokenBound()));
}

} // namespace brivane
