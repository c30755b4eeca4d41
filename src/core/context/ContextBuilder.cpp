#include "core/context/ContextBuilder.h"

#include "core/context/ActiveTaskState.h"
#include "core/context/ContextText.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/library/ResumePolicy.h"
#include "core/modelservice/ContextTokens.h"

#include <algorithm>
#include <array>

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
    bool simple = true;
    for (const QChar c : piece) {
        if (c.unicode() >= 0x0300) {
            simple = false;
            break;
        }
    }
    return simple ? piece.size() : graphemeCount(piece);
}

qint64 overlap(const QSet<QString> &focus, const QSet<QString> &words)
{
    const QSet<QString> &smaller = focus.size() <= words.size() ? focus : words;
    const QSet<QString> &larger = focus.size() <= words.size() ? words : focus;
    qint64 count = 0;
    for (const QString &word : smaller) {
        if (larger.contains(word))
            ++count;
    }
    return count;
}

bool isSpeech(ContextEvent::Kind kind)
{
    return kind == ContextEvent::Kind::interviewer || kind == ContextEvent::Kind::candidate;
}

bool isResume(const KnowledgeItem &item)
{
    return item.kind && *item.kind == u"resume";
}

} // namespace

QSet<QString> words(QStringView text)
{
    const QString lower = text.toString().toLower();
    QSet<QString> out;

    auto keep = [&](qsizetype begin, qsizetype end) {
        const QStringView piece = QStringView(lower).mid(begin, end - begin);
        if (pieceCharacters(piece) < minimumWordCharacters)
            return;
        if (std::find(stopWords.begin(), stopWords.end(), piece) != stopWords.end())
            return;
        out.insert(piece.toString());
    };

    QList<char32_t> ideographs;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype size = lower.size();
    while (i < size) {
        const bool pair = lower[i].isHighSurrogate() && i + 1 < size && lower[i + 1].isLowSurrogate();
        const char32_t scalar = pair ? QChar::surrogateToUcs4(lower[i], lower[i + 1]) : lower[i].unicode();
        const qsizetype width = pair ? 2 : 1;
        if (!isAlphanumericScalar(scalar)) {
            if (i > start)
                keep(start, i);
            start = i + width;
        }
        if (isCjkScalar(scalar))
            ideographs.append(scalar);
        i += width;
    }
    if (size > start)
        keep(start, size);

    if (ideographs.size() == 1) {
        out.insert(QString::fromUcs4(ideographs.constData(), 1));
    } else {
        for (qsizetype k = 0; k + 1 < ideographs.size(); ++k)
            out.insert(QString::fromUcs4(ideographs.constData() + k, 2));
    }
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

ContextEnvelope build(const SessionContextStore &store, const Settings &settings, const QList<KnowledgeItem> &knowledge,
    const QString &trigger, ContextWorkload workload, bool compacted,
    const std::optional<QList<ContextSection>> &personalSections)
{
    const QList<KnowledgeItem> eligible = ResumePolicy::eligible(knowledge, settings.selectedResumeID);
    const QList<ContextEvent> &events = store.events;

    // The focus: the last five turns and the newest screen read.
    QStringList focusTexts;
    for (auto it = events.crbegin(); it != events.crend() && focusTexts.size() < focusEventCount; ++it) {
        if (isSpeech(it->kind))
            focusTexts.prepend(it->text);
    }
    QString focusText = focusTexts.join(u' ');
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (it->kind == ContextEvent::Kind::screen) {
            focusText += u' ' + it->text;
            break;
        }
    }
    const QSet<QString> focus = words(focusText);

    QList<ContextSection> sections;
    sections.append(ContextSection {
        QStringLiteral("brief"),
        QStringLiteral("Session brief (not personal experience):\nCompany: ") + settings.company
            + QStringLiteral("\nRole: ") + settings.role + QStringLiteral("\nType: ") + settings.interviewType
            + QStringLiteral("\nJD: ") + settings.jobDescription + QStringLiteral("\nTrigger: ") + trigger,
        briefPriority,
        true,
        std::nullopt,
    });

    const QSet<QString> protectedIDs = store.protectedIDs();
    const ActiveTaskState task(events, protectedIDs);
    if (!task.evidence.isEmpty()) {
        sections.append(ContextSection {
            QStringLiteral("active-task"),
            QStringLiteral("Earlier task evidence. Preserve unresolved constraints, corrections and uncertainty; "
                           "conflicts require clarification:\n")
                + task.evidence,
            activeTaskPriority,
            true,
            std::nullopt,
        });
    }

    const bool useMemories = compacted || store.estimatedRawTokens >= softLimit(workload);
    QSet<QString> covered;
    if (useMemories) {
        for (const ContextMemory &memory : store.memories) {
            for (auto it = memory.sources.cbegin(); it != memory.sources.cend(); ++it)
                covered.insert(it.key());
        }
    }

    QSet<QString> recentAnswers;
    for (auto it = events.crbegin(); it != events.crend() && recentAnswers.size() < recentAnswerCount; ++it) {
        if (it->kind == ContextEvent::Kind::ai)
            recentAnswers.insert(it->id);
    }

    if (useMemories) {
        for (const ContextMemory &memory : store.memories) {
            sections.append(ContextSection {
                QStringLiteral("memory:") + uuidUpper(memory.id),
                QStringLiteral("Historical evidence extracts:\n") + memory.text,
                memoryPriority + std::min(overlap(focus, words(memory.text)), overlapCap),
                false,
                std::nullopt,
            });
        }
    }

    const qint64 eventCount = events.size();
    for (qint64 i = 0; i < eventCount; ++i) {
        const ContextEvent &event = events[i];
        const bool pinned = protectedIDs.contains(event.id) || recentAnswers.contains(event.id);
        const qint64 eventOverlap = pinned ? 0 : overlap(focus, words(event.text));
        if (covered.contains(event.id) && !pinned && eventOverlap <= droppableOverlap)
            continue;
        const qint64 priority = pinned
            ? pinnedEventPriority
            : eventPriority + 3 * std::min(eventOverlap, overlapCap) + (positionBonusRange * i) / eventCount;
        sections.append(ContextSection {event.id, event.rendered(), priority, pinned, std::nullopt});
    }

    const bool personalWorkload = workload == ContextWorkload::generate || workload == ContextWorkload::insights;
    if (personalWorkload) {
        const std::optional<KnowledgeItem> resume = ResumePolicy::selected(eligible, settings.selectedResumeID);
        if (resume && !resume->body.isEmpty()) {
            const QString id = uuidUpper(resume->id);
            sections.append(ContextSection {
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
            });
        }
    }

    if (personalSections) {
        QSet<QString> quotable;
        for (const KnowledgeItem &item : eligible) {
            if (!isResume(item))
                quotable.insert(uuidUpper(item.id));
        }
        for (const ContextSection &section : *personalSections) {
            if (section.knowledgeID && !quotable.contains(*section.knowledgeID))
                continue;
            sections.append(section);
        }
        return ContextEnvelope(std::move(sections));
    }

    if (personalWorkload) {
        for (const KnowledgeItem &item : eligible) {
            if (!item.selected || isResume(item))
                continue;
            const QStringList chunks = chunk(item.body, knowledgeChunkTokens);
            const QSet<QString> header = words(item.title + u' ' + item.tags.value_or(QStringList {}).join(u' ') + u' '
                + item.relatedQuestions.value_or(QStringList {}).join(u' '));
            QList<qint64> scores;
            scores.reserve(chunks.size());
            for (const QString &text : chunks)
                scores.append(overlap(focus, words(text).unite(header)));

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
        }
    }
    return ContextEnvelope(std::move(sections));
}

} // namespace brivane::ContextBuilder
