#pragma once

#include "core/context/CompactionBatch.h"
#include "core/context/ContextEvent.h"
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
#include <optional>

namespace brivane {

// The conversation memory of one live session: every transcript segment, screen read and
// shown answer as an event, plus validated summaries of older evidence. Summaries cover
// events but never remove them. A plain value; the live session owns the one live copy.
struct SessionContextStore {
    QUuid sessionID = newUuid(); // a reset makes a new store, and so a new id
    qint64 summaryVersion = 0; // successful commits
    QList<ContextEvent> events; // by time, then id
    QList<ContextMemory> memories; // in commit order
    qint64 estimatedRawTokens = 0; // estimate of every event's rendered form, covered or not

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

    bool operator==(const SessionContextStore &) const = default;

private:
    [[nodiscard]] const ContextEvent *find(const QString &id) const;
};

} // namespace brivane
