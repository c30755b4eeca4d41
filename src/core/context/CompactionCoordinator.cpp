/*
 * Runs at most one compaction at a time as a coroutine that start() launches and does not await.
 * start() checks the running flag and the spacing, stamps a fresh generation and token, then calls
 * run(). cancel() and reset() replace the generation and cancel the token. When a run finishes, it
 * compares its own generation and token with the coordinator's and drops its outcome if they no
 * longer match. The QPointer lets a finishing run notice that the coordinator has been destroyed.
 */
#include "core/context/CompactionCoordinator.h"

#include "core/async/AsyncDeadline.h"
#include "core/async/AwaitNamed.h"
#include "core/async/Sleep.h"
#include "core/foundation/Uuid.h"

#include <QPointer>

namespace brivane {

CompactionCoordinator::CompactionCoordinator(std::shared_ptr<SteadyClock> clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_generation(newUuid())
{ }

bool CompactionCoordinator::start(
    const CompactionBatch &batch, bool urgent, const QDateTime &now, Operation operation, Completion completion)
{
    // A run in flight refuses every start, urgent or not. A non-urgent attempt 59 s after the last
    // accepted one gives 59000 < 60000 ms and is refused as well.
    if (m_running)
        return false;
    // An earlier `now` than the last attempt counts as too soon.
    if (!urgent && m_lastAttempt && m_lastAttempt->msecsTo(now) < std::chrono::milliseconds(attemptSpacing).count())
        return false;

    m_running = true;
    // Stamped only on accepted starts, so refused attempts never push the spacing back.
    m_lastAttempt = now;
    // Each accepted start gets a new generation, so any older run still finishing fails the
    // generation check in run() and drops its outcome.
    m_generation = newUuid();
    m_task = CancelToken();
    run(QPointer<CompactionCoordinator>(this), m_generation, *m_task, batch, std::move(operation),
        std::move(completion), m_clock);
    return true;
}

void CompactionCoordinator::cancel()
{
    // Either the new generation or the cancelled token is enough to make the run drop its outcome.
    m_generation = newUuid();
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    m_running = false;
}

void CompactionCoordinator::reset()
{
    cancel();
    m_lastAttempt.reset();
}

QCoro::Task<void> CompactionCoordinator::run(QPointer<CompactionCoordinator> self, QUuid generation, CancelToken token,
    CompactionBatch batch, Operation operation, Completion completion, std::shared_ptr<SteadyClock> clock)
{
    // Begin on a later event-loop turn, so that start() has returned before anything of
    // the run (even an operation that finishes at once) can reach the completion.
    if (!co_await sleepFor(SteadyClock::Duration::zero(), token, clock))
        co_return;

    // The batch is captured by copy, because the operation takes it by value each time the
    // deadline wrapper calls it.
    auto work = [operation = std::move(operation), batch](CancelToken cancel) { return operation(batch, cancel); };
    auto limited = AsyncDeadline::run(runLimitSeconds, runLabel.toString(), token, std::move(work), clock);
    const Outcome outcome = co_await awaitNamed(limited);

    // The coordinator may have been destroyed, cancelled or restarted during the await, so its
    // state is only touched after this check.
    if (!self || self->m_generation != generation || token.isCancelled())
        co_return;
    // The flag is cleared before the completion, so a completion that calls start() finds the
    // coordinator idle.
    self->m_running = false;
    self->m_task.reset();
    completion(outcome, batch);
}

} // namespace brivane
