/*
 * Assembles one request's context envelope from a session store. Each section carries a priority,
 * and the envelope's cut later keeps the highest first, with protected sections always kept. The
 * brief, the active task, pinned events and the resume get fixed priorities. Memories, knowledge
 * chunks and unpinned events rank by their capped overlap with the focus of the shared basis, and
 * events also rank by position. Event sizes come precomputed from the store's facts, while every
 * other section is measured as it is added, so sections and sizes stay paired index by index.
 */
#include "core/context/ContextBuilder.h"

#include "core/context/ContextBasis.h"
#include "core/context/ContextText.h"
#include "core/context/ContextWords.h"
#include "core/context/FocusWords.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/library/ResumePolicy.h"
#include "core/modelservice/ContextTokens.h"

#include <algorithm>

namespace brivane::ContextBuilder {

namespace {

constexpr qsizetype candidateChunkCount = 3;
constexpr qint64 overlapCap = 100;
constexpr qint64 droppableOverlap = 2; // an uncovered-by-relevance event needs more than this

// Capping the scores keeps the bands apart. An event scores at most 100 + 3·100 + 49 = 449, a
// memory 400 and a knowledge chunk 700, all below the resume's 850.
constexpr qint64 briefPriority = 1000;
constexpr qint64 activeTaskPriority = 950;
constexpr qint64 pinnedEventPriority = 900;
constexpr qint64 resumePriority = 850;
constexpr qint64 knowledgePriority = 600;
constexpr qint64 memoryPriority = 300;
constexpr qint64 eventPriority = 100;
constexpr qint64 positionBonusRange = 50;

bool isResume(const KnowledgeItem &item)
{
    // Items without a kind are not resumes.
    return item.kind && *item.kind == u"resume";
}

} // namespace

QSet<QString> words(QStringView text)
{
    QSet<QString> out;
    ContextWords::forEachWord(ContextWords::lowered(text), [&](QStringView word) { out.insert(word.toString()); });
    return out;
}

QStringList chunk(QStringView text, qint64 target)
{
    QStringList chunks;
    QStringList current;
    qint64 count = 0;
    bool inFence = false;
    for (const QStringView line : ContextText::lines(text)) {
        // A chunk closes only at a line start, once `target` is reached and outside a fence. A
        // chunk can therefore pass the target by its last line or by a whole code block.
        if (!inFence && count >= target) {
            chunks.append(current.join(u'\n'));
            current.clear();
            count = 0;
        }
        current.append(line.toString());
        // The +1 counts the line break.
        count += ContextTokens::estimate(line) + 1;
        // The fence state toggles after the line is appended, so a closing fence stays in the
        // chunk it closes.
        if (trimSpacesAndTabs(line).startsWith(u"```"))
            inFence = !inFence;
    }
    // The last chunk is kept whatever its size.
    if (!current.isEmpty())
        chunks.append(current.join(u'\n'));
    return chunks;
}

namespace {

ContextSection briefSection(const Settings &settings, const QString &trigger)
{
    // The brief has the top priority and is protected, so every cut keeps it.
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

// The memory's summaries, ranked by their overlap with the focus.
QList<ContextSection> memorySections(const QList<ContextMemory> &memories, const FocusWords &focus)
{
    QList<ContextSection> sections;
    for (const ContextMemory &memory : memories) {
        // Priority is 300 plus the summary's focus overlap, capped at 100.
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
    const ContextBasis &basis, const QSet<QString> &covered, QList<Utf8Size> &sizes)
{
    QList<ContextSection> sections;
    sections.reserve(events.size());
    sizes.reserve(sizes.size() + events.size());
    const qint64 eventCount = events.size();
    for (qint64 i = 0; i < eventCount; ++i) {
        const ContextEvent &event = events[i];
        const ContextEventFacts &known = facts[i];
        const bool pinned = basis.pinned[i];
        const qint64 eventOverlap = basis.overlaps[i];
        // An event is dropped only when all three hold: it is unpinned, its overlap is at most 2,
        // and a summary covers it. A covered event with overlap 3 stays.
        if (!pinned && eventOverlap <= droppableOverlap && covered.contains(event.id))
            continue;
        // The position bonus uses integer division. With 10 events, the one at index 7 gets
        // 50·7/10 = 35, so newer events rank above older ones of equal overlap.
        const qint64 priority = pinned
            ? pinnedEventPriority
            : eventPriority + 3 * std::min(eventOverlap, overlapCap) + (positionBonusRange * i) / eventCount;
        sections.append(ContextSection {event.id, known.rendered, priority, pinned, std::nullopt});
        // Sizes are appended only for kept events, so they stay paired with the sections.
        sizes.append(known.renderedSize);
    }
    return sections;
}

std::optional<ContextSection> resumeSection(const QList<KnowledgeItem> &eligible, const Settings &settings)
{
    const std::optional<KnowledgeItem> resume = ResumePolicy::selected(eligible, settings.selectedResumeID);
    // No selected resume, or one with an empty body, gives no section.
    if (!resume || resume->body.isEmpty())
        return std::nullopt;
    const QString id = uuidUpper(resume->id);
    // The section is protected and carries the resume's id as its knowledge id, so the cut reports
    // the resume as used.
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
    // Resumes are never quotable here; in this builder the resume enters only through
    // resumeSection().
    QSet<QString> quotable;
    for (const KnowledgeItem &item : eligible) {
        if (!isResume(item))
            quotable.insert(uuidUpper(item.id));
    }
    QList<ContextSection> sections;
    for (const ContextSection &section : personal.sections) {
        // Sections without a knowledge id pass unfiltered.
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
    // The title, tags and related questions are scored once. Each chunk is then scored starting
    // from a copy of the header's marks, with the header's score added to every chunk.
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
        // A chunk needs a score of at least 1. If the header alone scores, every chunk qualifies.
        if (scores[k] >= 1)
            candidates.append(k);
    }
    // The stable sort keeps earlier chunks first among equal scores, and only the top three
    // survive.
    std::stable_sort(
        candidates.begin(), candidates.end(), [&](qsizetype a, qsizetype b) { return scores[a] > scores[b]; });
    candidates.resize(std::min(candidates.size(), candidateChunkCount));

    QList<qsizetype> chosen;
    for (const qsizetype k : candidates) {
        // Each candidate brings its neighbours. With 10 chunks, candidates 4 and 6 give 3, 4, 5, 6
        // and 7 once each, which are then sorted back into body order.
        for (qsizetype n = k - 1; n <= k + 1; ++n) {
            if (n >= 0 && n < chunks.size() && !chosen.contains(n))
                chosen.append(n);
        }
    }
    std::sort(chosen.begin(), chosen.end());

    QList<ContextSection> sections;
    const QString id = uuidUpper(item.id);
    for (const qsizetype k : chosen) {
        // A neighbour chunk is ranked by its own score, which may be 0. Chunk numbers are shown
        // one-based.
        sections.append(ContextSection {
            QStringLiteral("knowledge:") + id + u':' + QString::number(k),
            QStringLiteral("Personal material [") + id + QStringLiteral("] ") + item.title + QStringLiteral(", chunk ")
                + QString::number(k + 1) + u'/' + QString::number(chunks.size()) + QStringLiteral(":\n") + chunks[k],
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
    // Both the resume and the knowledge chunks are drawn from this eligible list.
    const QList<KnowledgeItem> eligible = ResumePolicy::eligible(knowledge, settings.selectedResumeID);
    const QList<ContextEvent> &events = store.events();
    const std::shared_ptr<const ContextBasis> basis = store.basis();
    const FocusWords &focus = basis->focus;

    // The events' sizes are known from the store; every other section is measured here.
    QList<ContextSection> sections;
    QList<Utf8Size> sizes;
    // Each section is measured before the list moves in, so sizes stay paired with sections.
    const auto add = [&](QList<ContextSection> more) {
        for (const ContextSection &section : std::as_const(more))
            sizes.append(utf8Size(section.text));
        sections.append(std::move(more));
    };
    add({briefSection(settings, trigger)});
    // The block is omitted when there is no task evidence. Its size was measured once in the
    // basis.
    if (!basis->activeTask.isEmpty()) {
        sections.append(
            ContextSection {QStringLiteral("active-task"), basis->activeTask, activeTaskPriority, true, std::nullopt});
        sizes.append(basis->activeTaskSize);
    }

    // Memories enter when compaction is asked for or when raw events reach the workload's soft
    // limit. Only then can summarised events be dropped as covered.
    const bool useMemories = compacted || store.estimatedRawTokens() >= softLimit(workload);
    QSet<QString> covered;
    if (useMemories) {
        add(memorySections(store.memories(), focus));
        covered = store.coveredEventIDs();
    }
    sections.append(eventSections(events, store.facts(), *basis, covered, sizes));

    // The resume and the knowledge chunks come only for the generate and insights workloads. A
    // given retrieval is added for any workload.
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
    // The envelope's constructor asserts that the two lists have the same length.
    return ContextEnvelope(std::move(sections), std::move(sizes));
}

} // namespace brivane::ContextBuilder
