#include "core/context/ContextBuilder.h"

#include "core/context/ActiveTaskState.h"
#include "core/context/ContextText.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/library/ResumePolicy.h"
#include "core/modelservice/ContextTokens.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivane::ContextBuilder {

namespace {

constexpr std::array<QStringView, 13> stopWords {
    u"the",
    u"and",
    u"that",
    u"this",
    u"with",
    u"you",
    u"your",
    u"can",
    u"for",
    u"was",
    u"have",
    u"would",
    u"about",
};
constexpr qsizetype minimumWordCharacters = 3;
constexpr qsizetype focusEventCount = 5;
constexpr qsizetype recentAnswerCount = 4;
constexpr qsizetype candidateChunkCount = 3;
constexpr qint64 overlapCap = 100;
constexpr qint64 droppableOverlap = 2; // an uncovered-by-relevance event needs more than this

constexpr qint64 briefPriority = 1000;
constexpr qint64 activeTaskPriority = 950;
constexpr qint64 pinnedEventPriority = 900;
constexpr qint64 resumePriority = 850;
constexpr qint64 knowledgePriority = 600;
constexpr qint64 memoryPriority = 300;
constexpr qint64 eventPriority = 100;
constexpr qint64 positionBonusRange = 50;

// Characters of a piece made of letters, marks and numbers. Without marks or Hangul every
// scalar is a character of its own.
qsizetype pieceCharacters(QStringView piece)
{
    for (const QChar c : piece) {
        if (c.unicode() >= 0x0300)
            return graphemeCount(piece);
    }
    return piece.size();
}

QString lowered(QStringView text)
{
    // Most context is ASCII; full case mapping is needed only beyond it.
    QString out(text.size(), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80)
            return text.toString().toLower();
        *to++ = (unit >= u'A' && unit <= u'Z') ? unit + (u'a' - u'A') : unit;
    }
    return out;
}

bool isWordScalar(char32_t scalar)
{
    if (scalar < 0x80)
        return (scalar >= u'a' && scalar <= u'z') || (scalar >= u'0' && scalar <= u'9')
            || (scalar >= u'A' && scalar <= u'Z');
    return isAlphanumericScalar(scalar);
}

// Calls `visit(QStringView)` for every word of an already lower-cased text, repeats
// included: the pieces between non-alphanumerics, then the pairs of the CJK run.
template <class Visit> void forEachWord(QStringView lower, Visit &&visit)
{
    QVarLengthArray<char16_t, 64> ideographs;
    auto piece = [&](qsizetype begin, qsizetype end) {
        const QStringView word = lower.mid(begin, end - begin);
        // Fewer UTF-16 units than the minimum means fewer characters too.
        if (word.size() < minimumWordCharacters || pieceCharacters(word) < minimumWordCharacters)
            return;
        if (std::find(stopWords.begin(), stopWords.end(), word) != stopWords.end())
            return;
        visit(word);
    };

    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype size = lower.size();
    while (i < size) {
        const auto [scalar, width] = scalarAt(lower, i);
        if (!isWordScalar(scalar)) {
            if (i > start)
                piece(start, i);
            start = i + width;
        }
        // The CJK block lies in the basic plane: one UTF-16 unit per ideograph.
        if (isCjkScalar(scalar))
            ideographs.append(static_cast<char16_t>(scalar));
        i += width;
    }
    if (size > start)
        piece(start, size);

    if (ideographs.size() == 1) {
        visit(QStringView(ideographs.constData(), 1));
    } else {
        for (qsizetype k = 0; k + 1 < ideographs.size(); ++k)
            visit(QStringView(ideographs.constData() + k, 2));
    }
}

// The focus words, looked up without building a word set for every text scored.
class FocusWords
{
public:
    // Which focus words a text has shown, by position.
    using Marks = std::vector<bool>;

    explicit FocusWords(QStringView text)
    {
        forEachWord(lowered(text), [&](QStringView word) {
            if (!m_index.contains(view(word))) {
                m_storage.append(word.toString());
                m_index.emplace(view(m_storage.last()), m_storage.size() - 1);
            }
        });
    }

    [[nodiscard]] Marks marks() const { return Marks(m_storage.size(), false); }

    // Marks the focus words among the words of `text`; returns how many were new.
    qint64 mark(QStringView text, Marks &marks) const
    {
        qint64 added = 0;
        if (m_index.empty())
            return added;
        forEachWord(lowered(text), [&](QStringView word) {
            const auto found = m_index.find(view(word));
            if (found != m_index.end() && !marks[found->second]) {
                marks[found->second] = true;
                ++added;
            }
        });
        return added;
    }

    // The number of focus words among the words of `text`.
    [[nodiscard]] qint64 overlap(QStringView text) const
    {
        Marks seen = marks();
        return mark(text, seen);
    }

    // The number of focus words among distinct words already split.
    [[nodiscard]] qint64 overlap(const QStringList &distinctWords) const
    {
        if (m_index.empty())
            return 0;
        qint64 found = 0;
        for (const QString &word : distinctWords)
            found += m_index.contains(view(word)) ? 1 : 0;
        return found;
    }

private:
    static std::u16string_view view(QStringView text) { return {text.utf16(), static_cast<std::size_t>(text.size())}; }

    // The views of the index point into these strings, whose text never moves.
    QStringList m_storage;
    std::unordered_map<std::u16string_view, qsizetype> m_index;
};

bool isResume(const KnowledgeItem &item)
{
    return item.kind && *item.kind == u"resume";
}

} // namespace

QSet<QString> words(QStringView text)
{
    QSet<QString> out;
    forEachWord(lowered(text), [&](QStringView word) { out.insert(word.toString()); });
    return out;
}

QStringList chunk(QStringView text, qint64 target)
{
    QStringList chunks;
    QStringList current;
    qint64 count = 0;
    bool inFence = false;
    for (const QStringView line : ContextText::lines(text)) {
        if (!inFence && count >= target) {
            chunks.append(current.join(u'\n'));
            current.clear();
            count = 0;
        }
        current.append(line.toString());
        count += ContextTokens::estimate(line) + 1;
        if (trimSpacesAndTabs(line).startsWith(u"```"))
            inFence = !inFence;
    }
    if (!current.isEmpty())
        chunks.append(current.join(u'\n'));
    return chunks;
}

namespace {

// The focus: the last five turns and the newest screen read.
QString focusText(const QList<ContextEvent> &events)
{
    QStringList turns;
    for (auto it = events.crbegin(); it != events.crend() && turns.size() < focusEventCount; ++it) {
        if (isSpeech(it->kind))
            turns.prepend(it->text);
    }
    QString text = turns.join(u' ');
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (it->kind == ContextEvent::Kind::screen) {
            text += u' ' + it->text;
            break;
        }
    }
    return text;
}

ContextSection briefSection(const Settings &settings, const QString &trigger)
{
    return ContextSection {
        QStringLiteral("brief"),
        QStringLiteral("Session brief (not personal experience):\nCompany: ") + settings.company
            + QStringLiteral("\nRole: ") + settings.role + QStringLiteral("\nType: ") + settings.interviewType
            + QStringLiteral("\nJD: ") + settings.jobDescription + QStringLiteral("\nTrigger: ") + trigger,
        briefPriority,
        true,
        std::nullopt,
    };
}

std::optional<ContextSection> activeTaskSection(
    const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, const QSet<QString> &protectedIDs)
{
    const ActiveTaskState task(events, facts, protectedIDs);
    if (task.evidence.isEmpty())
        return std::nullopt;
    return ContextSection {
        QStringLiteral("active-task"),
        QStringLiteral("Earlier task evidence. Preserve unresolved constraints, corrections and uncertainty; "
                       "conflicts require clarification:\n")
            + task.evidence,
        activeTaskPriority,
        true,
        std::nullopt,
    };
}

// The memory's summaries, ranked by their overlap with the focus.
QList<ContextSection> memorySections(const QList<ContextMemory> &memories, const FocusWords &focus)
{
    QList<ContextSection> sections;
    for (const ContextMemory &memory : memories) {
        sections.append(ContextSection {
            QStringLiteral("memory:") + uuidUpper(memory.id),
            QStringLiteral("Historical evidence extracts:\n") + memory.text,
            memoryPriority + std::min(focus.overlap(memory.text), overlapCap),
            false,
            std::nullopt,
        });
    }
    return sections;
}

// Every event, protected ones and the last answers pinned; a `covered` event is left out
// unless it is pinned or bears on the focus. The sizes of the sections' texts go to `sizes`.
QList<ContextSection> eventSections(const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts,
    const QSet<QString> &protectedIDs, const QSet<QString> &covered, const FocusWords &focus, QList<Utf8Size> &sizes)
{
    QSet<QString> recentAnswers;
    for (auto it = events.crbegin(); it != events.crend() && recentAnswers.size() < recentAnswerCount; ++it) {
        if (it->kind == ContextEvent::Kind::ai)
            recentAnswers.insert(it->id);
    }

    QList<ContextSection> sections;
    sections.reserve(events.size());
    const qint64 eventCount = events.size();
    for (qint64 i = 0; i < eventCount; ++i) {
        const ContextEvent &event = events[i];
        const ContextEventFacts &known = facts[i];
        const bool pinned = protectedIDs.contains(event.id) || recentAnswers.contains(event.id);
        const qint64 eventOverlap = pinned ? 0 : focus.overlap(known.words);
        if (covered.contains(event.id) && !pinned && eventOverlap <= droppableOverlap)
            continue;
        const qint64 priority = pinned
            ? pinnedEventPriority
            : eventPriority + 3 * std::min(eventOverlap, overlapCap) + (positionBonusRange * i) / eventCount;
        sections.append(ContextSection {event.id, known.rendered, priority, pinned, std::nullopt});
        sizes.append(known.renderedSize);
    }
    return sections;
}

std::optional<ContextSection> resumeSection(const QList<KnowledgeItem> &eligible, const Settings &settings)
{
    const std::optional<KnowledgeItem> resume = ResumePolicy::selected(eligible, settings.selectedResumeID);
    if (!resume || resume->body.isEmpty())
        return std::nullopt;
    const QString id = uuidUpper(resume->id);
    return ContextSection {
        QStringLiteral("resume:") + id,
        QStringLiteral("Selected resume [") + id + QStringLiteral("] ") + resume->title
            + QStringLiteral(
                "\nFactual background for this conversation only. Use only explicitly stated facts; this is "
                "not a detailed behavioral story. Do not invent incidents or infer missing responsibilities "
                "or results. Do not mention this background for unrelated technical questions.\n")
            + resume->body,
        resumePriority,
        true,
        id,
    };
}

// The retrieval's sections, without those quoting an item that is not eligible or is a resume.
QList<ContextSection> retrievedSections(const PersonalRetrieval &personal, const QList<KnowledgeItem> &eligible)
{
    QSet<QString> quotable;
    for (const KnowledgeItem &item : eligible) {
        if (!isResume(item))
            quotable.insert(uuidUpper(item.id));
    }
    QList<ContextSection> sections;
    for (const ContextSection &section : personal.sections) {
        if (section.knowledgeID && !quotable.contains(*section.knowledgeID))
            continue;
        sections.append(section);
    }
    return sections;
}

// The chunks of one knowledge item that bear on the focus most, with their neighbours.
QList<ContextSection> knowledgeSections(const KnowledgeItem &item, const FocusWords &focus)
{
    const QStringList chunks = chunk(item.body, knowledgeChunkTokens);
    FocusWords::Marks header = focus.marks();
    const qint64 headerScore = focus.mark(item.title + u' ' + item.tags.value_or(QStringList {}).join(u' ') + u' '
            + item.relatedQuestions.value_or(QStringList {}).join(u' '),
        header);
    QList<qint64> scores;
    scores.reserve(chunks.size());
    for (const QString &text : chunks) {
        FocusWords::Marks seen = header;
        scores.append(headerScore + focus.mark(text, seen));
    }

    QList<qsizetype> candidates;
    for (qsizetype k = 0; k < chunks.size(); ++k) {
        if (scores[k] >= 1)
            candidates.append(k);
    }
    std::stable_sort(
        candidates.begin(), candidates.end(), [&](qsizetype a, qsizetype b) { return scores[a] > scores[b]; });
    candidates.resize(std::min(candidates.size(), candidateChunkCount));

    QList<qsizetype> chosen;
    for (const qsizetype k : candidates) {
        for (qsizetype n = k - 1; n <= k + 1; ++n) {
            if (n >= 0 && n < chunks.size() && !chosen.contains(n))
                chosen.append(n);
        }
    }
    std::sort(chosen.begin(), chosen.end());

    QList<ContextSection> sections;
    const QString id = uuidUpper(item.id);
    for (const qsizetype k : chosen) {
        sections.append(ContextSection {
            QStringLiteral("knowledge:") + id + u':' + QString::number(k),
            QStringLiteral("Personal material [") + id + QStringLiteral("] ") + item.title
                + QStringLiteral(", chunk ") + QString::number(k + 1) + u'/' + QString::number(chunks.size())
                + QStringLiteral(":\n") + chunks[k],
            knowledgePriority + std::min(scores[k], overlapCap),
            false,
            id,
        });
    }
    return sections;
}

} // namespace

ContextEnvelope build(const SessionContextStore &store, const Settings &settings, const QList<KnowledgeItem> &knowledge,
    const QString &trigger, ContextWorkload workload, bool compacted, const std::optional<PersonalRetrieval> &personal)
{
    const QList<KnowledgeItem> eligible = ResumePolicy::eligible(knowledge, settings.selectedResumeID);
    const QList<ContextEvent> &events = store.events();
    const FocusWords focus(focusText(events));
    const QSet<QString> protectedIDs = store.protectedIDs();

    // The events' sizes are known from the store; every other section is measured here.
    QList<ContextSection> sections;
    QList<Utf8Size> sizes;
    const auto add = [&](QList<ContextSection> more) {
        for (const ContextSection &section : std::as_const(more))
            sizes.append(utf8Size(section.text));
        sections.append(std::move(more));
    };
    add({briefSection(settings, trigger)});
    if (auto task = activeTaskSection(events, store.facts(), protectedIDs))
        add({std::move(*task)});

    const bool useMemories = compacted || store.estimatedRawTokens() >= softLimit(workload);
    QSet<QString> covered;
    if (useMemories) {
        add(memorySections(store.memories(), focus));
        covered = store.coveredEventIDs();
    }
    sections.append(eventSections(events, store.facts(), protectedIDs, covered, focus, sizes));

    const bool personalWorkload = workload == ContextWorkload::generate || workload == ContextWorkload::insights;
    if (personalWorkload) {
        if (auto resume = resumeSection(eligible, settings))
            add({std::move(*resume)});
    }

    if (personal) {
        add(retrievedSections(*personal, eligible));
    } else if (personalWorkload) {
        for (const KnowledgeItem &item : eligible) {
            if (item.selected && !isResume(item))
                add(knowledgeSections(item, focus));
        }
    }
    return ContextEnvelope(std::move(sections), std::move(sizes));
}

} // namespace brivane::ContextBuilder
