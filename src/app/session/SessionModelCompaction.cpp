// Compaction of older history in the background while the conversation goes on.

#include "app/session/SessionModel.h"

#include "app/prompting/ModelClient.h"
#include "core/context/CompactionCoordinator.h"
#include "core/modelservice/BudgetedResponsesClient.h"

namespace brivane {

namespace {

// From this many estimated raw tokens a batch is cut even below the usual trigger.
constexpr qint64 forcedCompactionTokens = 23999;

} // namespace

// Compaction runs only when there is room for it and there is something to cut. Its result is
// applied only while the session stretch that started it is still current.
void SessionModel::scheduleCompaction(const QString &accessToken)
{
    // Nothing is compacted for an inactive, paused or demo session.
    if (!m_active || m_paused || m_demo)
        return;
    // Only one compaction runs at a time, and none starts while the transport reports a nonzero
    // retry delay.
    if (m_compaction->isRunning() || m_client->transport()->retryDelay() != 0)
        return;
    // Without screen capture no screen evidence may reach the compaction request.
    const SessionContextStore source
        = m_settings.screenCaptureEnabled() ? m_context : m_context.withoutScreenEvidence();
    // The flag forces a cut once the estimate exceeds the threshold: 24000 estimated tokens forces
    // it, while 23999 leaves the choice to the usual trigger. An empty result means there is
    // nothing to compact.
    const auto batch = source.batch(source.estimatedRawTokens() > forcedCompactionTokens);
    if (!batch)
        return;
    // The gate epoch is captured now, so isCurrent turns false once the gate stops accepting it or
    // the session object is destroyed.
    const QUuid epoch = m_gate.epoch();
    const QPointer<SessionModel> self(this);
    // The compaction belongs to this stretch of the session.
    const std::function<bool()> isCurrent = [self, epoch] { return self && self->m_gate.accepts(epoch); };
    // The operation holds the client only weakly. If the client is gone when the operation runs,
    // it reports a Cancelled error instead of sending a request.
    const std::weak_ptr<ModelClient> client = m_client;
    CompactionCoordinator::Operation operation
        = [client, accessToken, isCurrent](
              CompactionBatch batch, CancelToken cancel) -> QCoro::Task<CompactionCoordinator::Outcome> {
        const auto strong = client.lock();
        if (!strong)
            co_return std::unexpected(ModelRequestError(Cancelled {}));
        auto compacting
            = strong->compact(std::move(batch), accessToken, ModelChoice::routing().model, cancel, isCurrent);
        co_return co_await std::move(compacting);
    };
    // Stale outcomes are dropped here. Because isCurrent also checks self, self is non-null
    // whenever compactionFinished is reached.
    CompactionCoordinator::Completion completion
        = [self, isCurrent](const CompactionCoordinator::Outcome &outcome, const CompactionBatch &batch) {
              if (!isCurrent())
                  return;
              self->compactionFinished(outcome, batch);
          };
    // The status text changes only if the coordinator accepted the batch.
    if (m_compaction->start(*batch, false, m_env.wallClock->now(), std::move(operation), std::move(completion)))
        setContextStatus(QStringLiteral("Organizing older history in background · captions continue"));
}

void SessionModel::compactionFinished(const CompactionCoordinator::Outcome &outcome, const CompactionBatch &batch)
{
    if (outcome) {
        // A committed value of true means the summary was stored. False means the history changed
        // after the batch was cut. An error, like a failed outcome, falls through to the failure
        // message below.
        const auto committed = m_context.commit(*outcome, batch);
        if (committed && *committed) {
            setContextStatus(QString::number(m_context.memories().size())
                + QStringLiteral(" verified history summaries · original history preserved"));
            log(QStringLiteral("Context summary committed · ") + QString::number(batch.events.size())
                + QStringLiteral(" sources · version ") + QString::number(m_context.summaryVersion()));
            return;
        }
        if (committed) {
            setContextStatus(QStringLiteral("History changed · stale summary discarded"));
            return;
        }
    }
    setContextStatus(QStringLiteral("Summary unavailable · using original evidence and bounded retrieval"));
    log(QStringLiteral("Context compaction failed validation or request · original evidence preserved"));
}

} // namespace brivane
