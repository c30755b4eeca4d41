#pragma once

#include "core/context/CompactionBatch.h"
#include "core/context/ContextBasis.h"
#include "core/context/ContextEvent.h"
#include "core/context/ContextEventFacts.h"
#include "core/context/ContextMemory.h"
#include "core/context/SummaryDraft.h"
#include "core/foundation/Uuid.h"
#include "core/model/PromptEntry.h"
#include "core/model/Transcript.h"
#include "core/modelservice/ContextFailure.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>

namespace brivane {

// The conversation memory of one live session: every transcript segment, screen read and
// shown answer as an event, plus validated summaries of older evidence. Summaries cover
// events but never remove them. A value; the live session owns the one live copy. Its
// parts change only through the members below, which keep the events in order, one per
// id, and the token estimate in step with them.
class SessionContextStore
{
public:
    // Limits of a batch and of the summary made from it, in estimated tokens.
    static constexpr qint64 batchTrigger = 16000;
    static constexpr qint64 forcedBatchTrigger = 1000;
    static constexpr qint64 batchTokenLimit = 24000;
    static constexpr qsizetype batchEventLimit = 48;
    static constexpr qint64 summaryTokenLimit = 4000;
    // Speech this recent (seconds before the newest event) stays verbatim.
    static constexpr double recentSpeechSeconds = 120;
    // A text this short (characters) is kept whole by a summary.
    static constexpr qsizetype shortTextCharacters = 300;

    SessionContextStore() = default;
    // A store holding these parts: the events are put in store order (a later one of an id
    // wins) and the token estimate is taken from them.
    SessionContextStore(
        QUuid sessionID, qint64 summaryVersion, QList<ContextEvent> events, QList<ContextMemory> memories);

    [[nodiscard]] const QUuid &sessionID() const { return m_sessionID; } // a reset makes a new store
    [[nodiscard]] qint64 summaryVersion() const { return m_summaryVersion; } // successful commits
    [[nodiscard]] const QList<ContextEvent> &events() const { return m_events; } // by time, then id
    // What the context reads of each event, at the same index as the event.
    [[nodiscard]] const QList<ContextEventFacts> &facts() const { return m_facts; }
    [[nodiscard]] const QList<ContextMemory> &memories() const { return m_memories; } // in commit order
    // Estimate of every event's rendered form, covered or not.
    [[nodiscard]] qint64 estimatedRawTokens() const { return m_estimatedRawTokens; }
    // Ids of the events the summaries were made from.
    [[nodiscard]] QSet<QString> coveredEventIDs() const;

    // Inserts or replaces by id. A replacement retires the summaries built on the event's
    // earlier form; an identical re-delivery changes nothing.
    void upsert(const ContextEvent &event);
    void record(const Transcript &segment);
    void record(const PromptEntry &answer);

    // Events that must stay verbatim: recent or unfinished speech, the newest substantive
    // interviewer turn, the newest screen read and the newest candidate turn.
    [[nodiscard]] QSet<QString> protectedIDs() const;

    // The next run of finished, unprotected, uncovered evidence to summarise (answers
    // excluded), once enough has gathered; `force` lowers the threshold.
    [[nodiscard]] std::optional<CompactionBatch> batch(bool force) const;

    // Validates a compaction reply for `batch` and keeps it as a memory. False, with
    // nothing changed, when the memory moved on since the batch was cut; invalidSummary,
    // with nothing changed, when the reply is not faithful to its sources.
    [[nodiscard]] std::expected<bool, ContextFailure> commit(const SummaryDraft &draft, const CompactionBatch &batch);

    // A copy without screen events and without the summaries that covered any of them.
    [[nodiscard]] SessionContextStore withoutScreenEvidence() const;

    // The lines of a text a summary must keep: the whole of a short text (when asked),
    // else the lines matching the constraint pattern.
    [[nodiscard]] static QStringList criticalLines(QStringView text, bool preserveShort);

    // What every request's context reads of this state of the memory, worked out on first
    // use and shared with the copies of the store until one of them changes.
    [[nodiscard]] std::shared_ptr<const ContextBasis> basis() const;

    // Equal parts; the shared work of basis() does not count.
    bool operator==(const SessionContextStore &other) const;

private:
    // Events already in store order, one per id, with their facts.
    SessionContextStore(QUuid sessionID, qint64 summaryVersion, QList<ContextEvent> events,
        QList<ContextEventFacts> facts, QList<ContextMemory> memories);

    [[nodiscard]] const ContextEvent *find(const QString &id) const;

    QUuid m_sessionID = newUuid();
    qint64 m_summaryVersion = 0;
    QList<ContextEvent> m_events;
    QList<ContextEventFacts> m_facts;
    QList<ContextMemory> m_memories;
    qint64 m_estimatedRawTokens = 0;
    // Made anew whenever the events or the summaries change; the copies taken before keep
    // the one of their state.
    struct BasisCache;
    std::shared_ptr<BasisCache> m_basis = freshBasis();

    [[nodiscard]] static std::shared_ptr<BasisCache> freshBasis();
};

} // namespace brivane
