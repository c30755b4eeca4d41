#pragma once

#include "core/async/SteadyClock.h"
#include "core/diagnostics/DebugTraceStore.h"
#include "core/journal/ReviewEvent.h"
#include "core/journal/ReviewManifest.h"
#include "core/sync/CloudInterview.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace brivane {

class SerialWorkQueue;

// A failure reading or writing journal files; the text is the system's or the decoder's.
struct JournalError {
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const JournalError &) const = default;
};

// The evidence of one live session on disk: its conversation record and an append-only
// file of masked events, one JSON object per line. All file work of one journal runs on
// its own worker thread in submission order; nothing that goes wrong there reaches the
// code that appends, it only counts as dropped.
//
// <data>/brivane/accounts/<owner>/session-evidence/<session>/
//   session.json   the record at start, replaced by the completed record at finish
//   events.jsonl   one event per line, each ended by a line feed
//   finished.json  {"dropped": n, "interrupted": 0}
//   uploaded       true, written by the sync after a whole upload
class SessionJournal
{
public:
    // A journal found on disk.
    struct Pending {
        CloudInterview record;
        QList<ReviewEvent> events;
        ReviewManifest manifest;
        QString directory;
    };

    // What the worker counted so far.
    struct Counters {
        qint64 sequence = 0;
        qint64 bytes = 0;
        qint64 dropped = 0;
        bool operator==(const Counters &) const = default;
    };

    // Seams for tests: the uptime clock of observation times and the call that forces a
    // file to disk (false on failure).
    struct Environment {
        std::shared_ptr<SteadyClock> uptime;
        std::function<bool(int fd)> syncToDisk;
        // The monotonic clock and fsync.
        static Environment system();
    };

    static constexpr qint64 maxFileBytes = 30'000'000;
    static constexpr qint64 highestSequence = 49'999;
    static constexpr qint64 maxBodyBytes = 2'000'000;
    static constexpr qint64 syncEveryEvents = 20;
    static constexpr qsizetype chunkMaxEvents = 4'000;
    static constexpr qint64 chunkMaxBytes = 2'500'000;
    static constexpr qint64 retentionSeconds = 2'592'000;

    // Returns at once; the folder is set up on the worker. `base` replaces the owner's
    // root as the parent of the journal folder.
    SessionJournal(const QUuid &owner, const CloudInterview &record, const std::optional<QString> &base = std::nullopt,
        Environment environment = Environment::system());
    // Writes what is still queued, then stops the worker.
    ~SessionJournal();

    SessionJournal(const SessionJournal &) = delete;
    SessionJournal &operator=(const SessionJournal &) = delete;

    [[nodiscard]] QString directory() const { return m_directory; }
    [[nodiscard]] QUuid session() const { return m_session; }

    // Queues one event; the observed time is taken here, on the caller's thread.
    void append(double time, const QString &kind, const QString &title, const QString &body,
        const std::optional<QString> &requestID, const std::optional<QString> &groupID,
        std::optional<double> durationMs, std::optional<qint64> statusCode, const QUuid &eventID);
    // Resumes once every earlier event is written and the file is forced to disk.
    QCoro::Task<> flush();
    // Closes the journal (later events are ignored) and records the completed session.
    QCoro::Task<> finish(CloudInterview record);
    // The request trace replayed from the events written so far.
    QCoro::Task<std::expected<DebugTraceStore, JournalError>> debugSnapshot(QDateTime startedAt);
    // The worker's counters after every earlier queued job.
    QCoro::Task<Counters> counters();

    // The owner's journal root; not created.
    [[nodiscard]] static QString root(const QUuid &owner);
    // Removes one session's journal folder; failures (a missing folder too) are ignored.
    static void deleteJournal(const QUuid &owner, const QUuid &session);
    // Writes a JSON value atomically with mode 0600.
    [[nodiscard]] static std::expected<void, JournalError> write(const QJsonValue &value, const QString &path);
    // Writes the "uploaded" marker into an existing journal folder; never creates the folder,
    // so a journal deleted meanwhile stays deleted.
    [[nodiscard]] static std::expected<void, JournalError> markUploaded(const QString &directory);
    // Reads one journal folder; an interrupted journal gets its record rebuilt from events.
    // A record that carries the session's analysis is the completed one (finish() writes it
    // before "finished.json"): it is neither rebuilt nor reported interrupted.
    [[nodiscard]] static std::expected<Pending, JournalError> load(const QString &directory);
    // The owner's journals that still wait for upload; folders older than the retention
    // period are removed on the way.
    [[nodiscard]] static QList<Pending> pending(const QUuid &owner, const std::optional<QUuid> &excluding,
        const QSet<QUuid> &processed, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Upload chunks: at most 4,000 events, and at most 2,500,000 encoded bytes unless one
    // event alone is larger.
    [[nodiscard]] static QList<QList<ReviewEvent>> chunked(const QList<ReviewEvent> &events);

private:
    struct State;

    QString m_directory;
    QUuid m_session;
    std::shared_ptr<SteadyClock> m_uptime;
    SteadyClock::Duration m_started {};
    std::shared_ptr<State> m_state;
    // Declared last so it is stopped (and drained) before the rest goes.
    std::unique_ptr<SerialWorkQueue> m_queue;
};

} // namespace brivane
