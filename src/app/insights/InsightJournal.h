#pragma once

#include "core/foundation/SerialWorkQueue.h"
#include "core/insights/SessionAnalysis.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <memory>

namespace brivane {

// Writes and reads the per-conversation insight-runs files
// (<root>/accounts/<owner>/insight-runs/<CONVERSATION>.json) on its own worker thread, one
// job at a time. A save carries a generation: one older than or equal to a save already
// accepted for that conversation is dropped, so an overtaken snapshot never overwrites a
// newer one.
class InsightJournal
{
public:
    struct Recovered {
        QUuid conversation;
        SessionAnalysis analysis;
        // The name of the file it was read from: the conversation id in the case it was
        // written in, then ".json".
        QString fileName;
    };

    // `root` is the application's data folder.
    explicit InsightJournal(QString root);
    ~InsightJournal();

    InsightJournal(const InsightJournal &) = delete;
    InsightJournal &operator=(const InsightJournal &) = delete;

    // Queues a save and returns at once; failures are dropped (the next save tries again).
    void save(SessionAnalysis analysis, QUuid owner, QUuid session, qint64 generation);
    // Queues the rewrite of a recovered conversation's file, the one it was read from: under
    // the coordinator's own name as a save of generation 0, under another name in place.
    // Failures are dropped (the next recovery offers it again).
    void settle(Recovered recovered, QUuid owner);
    // The owner's conversations whose files hold unfinished runs, those runs marked
    // interrupted. Fails only when an existing folder cannot be listed. Runs on the worker.
    [[nodiscard]] QCoro::Task<std::expected<QList<Recovered>, QString>> recover(QUuid owner);

    // Blocks until every job queued so far has run (tests and shutdown).
    void waitUntilIdle();

    // The work itself, on the calling thread; `generations` is the accepted state.
    [[nodiscard]] static std::expected<void, QString> saveNow(const QString &root, QHash<QUuid, qint64> &generations,
        const SessionAnalysis &analysis, const QUuid &owner, const QUuid &session, qint64 generation);
    [[nodiscard]] static std::expected<void, QString> settleNow(
        const QString &root, QHash<QUuid, qint64> &generations, const Recovered &recovered, const QUuid &owner);
    [[nodiscard]] static std::expected<QList<Recovered>, QString> recoverNow(const QString &root, const QUuid &owner);
    [[nodiscard]] static QString folder(const QString &root, const QUuid &owner);
    // The name the coordinator's saves give a conversation's file.
    [[nodiscard]] static QString fileName(const QUuid &session);

private:
    [[nodiscard]] static std::expected<void, QString> write(const QString &path, const SessionAnalysis &analysis);

    QString m_root;
    // Touched only by jobs on the worker thread.
    std::shared_ptr<QHash<QUuid, qint64>> m_generations = std::make_shared<QHash<QUuid, qint64>>();
    std::unique_ptr<QObject> m_context; // results come back to the creating thread through it
    std::unique_ptr<SerialWorkQueue> m_queue;
};

} // namespace brivane
