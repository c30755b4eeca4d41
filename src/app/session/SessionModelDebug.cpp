// The debug window's trace: the Debug switch, the session-bound trace hook, the replay of
// the journal's earlier records, and the session export.

#include "app/session/SessionModel.h"

#include "app/account/CloudAccount.h"
#include "app/diagnostics/DiagnosticExport.h"
#include "app/journal/SessionJournal.h"
#include "app/prompting/ModelClient.h"

#include <QTimer>
#include <QCoroFuture>
#include <QSaveFile>
#include <QtConcurrentRun>

namespace brivane {

namespace {

// The export keeps the default permissions of a file the user saves.
std::expected<void, AppError> writeExport(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(AppError {file.errorString()});
    return {};
}

} // namespace

// Holds the identity of the session at the moment a history load begins. After the journal
// answers, these values are compared with the live ones so a stale result is discarded.
struct SessionModel::DebugHistoryLoad {
    QUuid epoch;
    QUuid session;
    std::optional<QUuid> owner;
    QDateTime start;
    std::shared_ptr<SessionJournal> journal;
    CancelToken cancel;
};

// Unchanged values are ignored. Turning Debug off cancels any pending load and clears the trace
// before the hook is rebuilt. Turning it on loads history only after the new hook and epoch exist.
void SessionModel::debugEnabledChangedFrom(bool previous)
{
    if (previous == m_debugEnabled)
        return;
    if (!m_debugEnabled) {
        cancelDebugHistory();
        changeDebugTrace([](DebugTraceStore &trace) { trace.clear(); });
    }
    configureDebugTrace();
    if (m_debugEnabled)
        loadDebugHistory();
    if (onDebugVisibilityChange)
        onDebugVisibilityChange(m_debugEnabled);
}

void SessionModel::configureDebugTrace()
{
    // A fresh epoch invalidates any history load in flight, because runDebugHistory compares it
    // after its await.
    m_debugEpoch = m_env.makeId();
    const QUuid session = m_sessionID;
    const QPointer<SessionModel> self(this);
    // The hook is bound to the current session id, so receiveTrace drops events that arrive for an
    // earlier session. The same hook serves the transport and the insight coordinator.
    const auto hook = [self, session](const ModelTraceEvent &event) {
        if (self)
            self->receiveTrace(event, session);
    };
    m_client->transport()->onTrace = hook;
    setInsightTraceHook(hook);
}

void SessionModel::receiveTrace(const ModelTraceEvent &event, const QUuid &boundSession)
{
    if (m_sessionID != boundSession)
        return;
    recordTrace(event);
    if (m_debugEnabled) {
        const QDateTime now = m_env.wallClock->now();
        // Events that arrive while the history load is pending are passed to the trace with that
        // flag set.
        const bool orphans = m_debugHistoryLoading;
        changeDebugTrace([&](DebugTraceStore &trace) { trace.receive(event, now, orphans); });
    }
}

// The token is cancelled and the epoch is rotated as well, so a load that misses the cancellation
// still fails the epoch check.
void SessionModel::cancelDebugHistory()
{
    if (m_debugHistoryTask)
        m_debugHistoryTask->cancel();
    m_debugHistoryTask.reset();
    m_debugEpoch = m_env.makeId();
    setDebugHistoryLoading(false);
}

void SessionModel::clearDebugView()
{
    cancelDebugHistory();
    setDebugHistoryStatus(historyClearedText);
    changeDebugTrace([](DebugTraceStore &trace) { trace.clear(); });
    // Reconfiguring gives the cleared view a new epoch and a new hook.
    configureDebugTrace();
}

void SessionModel::loadDebugHistory()
{
    // Any earlier load is cancelled first, so at most one load is tracked in m_debugHistoryTask.
    cancelDebugHistory();
    if (!m_journal) {
        setDebugHistoryStatus(historyNoJournalText);
        return;
    }
    auto load = std::make_shared<DebugHistoryLoad>(
        DebugHistoryLoad {m_debugEpoch, m_sessionID, userId(), m_sessionStart, m_journal, CancelToken {}});
    setDebugHistoryLoading(true);
    setDebugHistoryStatus(historyLoadingText);
    m_debugHistoryTask = load->cancel;
    // Started on the next turn, so the load is in flight when this returns even when the
    // journal's worker answers at once.
    QTimer::singleShot(0, this, [this, load] { runDebugHistory(QPointer<SessionModel>(this), load); });
}

QCoro::Task<void> SessionModel::runDebugHistory(QPointer<SessionModel> self, std::shared_ptr<DebugHistoryLoad> load)
{
    auto replaying = load->journal->debugSnapshot(load->start);
    auto history = co_await std::move(replaying);
    // The object may have been destroyed, the load cancelled, Debug switched off or the epoch
    // rotated while waiting. Each case returns without touching the model.
    if (!self || load->cancel.isCancelled() || !self->m_debugEnabled || self->m_debugEpoch != load->epoch)
        co_return;
    if (history) {
        if (self->m_sessionID != load->session || self->userId() != load->owner)
            co_return;
        self->changeDebugTrace([&](DebugTraceStore &trace) { trace.mergeHistory(*history); });
        self->setDebugHistoryLoading(false);
        self->m_debugHistoryTask.reset();
        self->setDebugHistoryStatus(historyMergedText);
    } else {
        self->setDebugHistoryLoading(false);
        self->m_debugHistoryTask.reset();
        self->setDebugHistoryStatus(historyFailedText);
    }
}

// The path is taken by value because the coroutine outlives the caller's arguments. The record and
// options are built before the first suspension.
QCoro::Task<void> SessionModel::exportSession(QString path)
{
    CloudSessionContent content;
    content.demo = m_demo;
    content.conversation = m_transcripts;
    content.prompts = m_prompts;
    content.screenText = m_latestScreen;
    CloudInterview record = historyRecord(content);
    record.analysis = insightAnalysis();

    const QPointer<SessionModel> self(this);
    const std::shared_ptr<SessionJournal> journal = m_journal;
    const QPointer<CloudAccount> account(m_account.get());
    DiagnosticExport::Options options;
    options.reviewServiceUrl = m_env.serviceBaseUrl;
    options.now = [clock = m_env.wallClock] { return clock->now(); };

    // A pending journal write is flushed before the export is built.
    if (journal) {
        auto flushing = journal->flush();
        co_await std::move(flushing);
    }
    auto exporting = DiagnosticExport::data(std::move(record), account, std::move(options));
    const auto document = co_await std::move(exporting);
    // The model can be destroyed during any await, so self is checked after each one before it is
    // used.
    if (!self)
        co_return;
    if (!document) {
        self->setErrorMessage(exportFailurePrefix + document.error().description());
        co_return;
    }
    const QByteArray bytes = document->bytes;
    // The file is written on a worker thread with copies of the path and bytes, keeping disk I/O
    // off the caller's thread.
    auto writing = QtConcurrent::run([path, bytes] { return writeExport(path, bytes); });
    const auto written = co_await std::move(writing);
    if (!self)
        co_return;
    if (!written) {
        self->setErrorMessage(exportFailurePrefix + written.error().description());
        co_return;
    }
    self->log(exportedLogLine);
}

} // namespace brivane
