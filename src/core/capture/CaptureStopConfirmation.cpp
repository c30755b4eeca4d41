/*
 * Runs a single time-limited stop of a system-audio stream and lets any number of callers wait for
 * it. The first stop() creates the shared Attempt and launches run() without awaiting it. run()
 * wraps attemptStop in AsyncDeadline and finishes the Attempt's promise whatever the outcome. Each
 * stop() waits on that future and then reads m_confirmed, which attemptStop sets on success even
 * after the deadline. m_cleanup keeps the ended Attempt, so a later call never retries: it waits
 * on the finished future and answers at once.
 */
#include "core/capture/CaptureStopConfirmation.h"

#include "core/async/AsyncDeadline.h"
#include "core/async/AwaitNamed.h"
#include "core/foundation/AnyError.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

namespace brivane {

// The single attempt; every caller waits on its end.
struct CaptureStopConfirmation::Attempt {
    QPromise<void> ended;
    // The future is taken once, at construction, so every waiter shares the same future of the one
    // promise.
    QFuture<void> future = ended.future();
};

CaptureStopConfirmation::CaptureStopConfirmation(std::shared_ptr<SteadyClock> clock)
    : m_clock(std::move(clock))
{
}

CaptureStopConfirmation::~CaptureStopConfirmation() = default;

QCoro::Task<bool> CaptureStopConfirmation::stop(double seconds, Operation operation)
{
    if (m_confirmed)
        co_return true;
    if (!m_cleanup) {
        m_cleanup = std::make_shared<Attempt>();
        // The promise is started before run(), so waiters see a running future and block until
        // finish().
        m_cleanup->ended.start();
        // The returned task is not awaited. It holds its own shared_ptrs to this object and to the
        // Attempt, which keeps both alive while the attempt runs.
        run(shared_from_this(), m_cleanup, seconds, std::move(operation));
    }
    // Holding self across the suspension keeps the object alive, even if the caller drops its last
    // reference while waiting.
    const auto self = shared_from_this();
    const QFuture<void> ended = m_cleanup->future;
    co_await qCoro(ended).waitForFinished();
    co_return self->m_confirmed;
}

QCoro::Task<void> CaptureStopConfirmation::run(std::shared_ptr<CaptureStopConfirmation> self,
                                               std::shared_ptr<Attempt> attempt, double seconds, Operation operation)
{
    // Not tied to any caller: a caller that gives up does not stop the attempt.
    const std::shared_ptr<SteadyClock> clock = self->m_clock;
    auto attemptOperation = [self, operation](CancelToken cancel) { return attemptStop(self, operation, cancel); };
    // A fresh CancelToken that nothing here cancels, so only the deadline can cut the wait short.
    auto limited = AsyncDeadline::run(seconds, label, CancelToken(), std::move(attemptOperation), clock);
    // The outcome is ignored: success is read from m_confirmed, and a failure or timeout leaves it
    // false.
    const auto outcome = co_await awaitNamed(limited);
    (void)outcome;
    // Finishing the promise releases every stop() that is waiting on this attempt.
    attempt->ended.finish();
}

QCoro::Task<std::expected<void, CaptureStopConfirmation::StopError>> CaptureStopConfirmation::attemptStop(
    std::shared_ptr<CaptureStopConfirmation> self, Operation operation, CancelToken cancel)
{
    // The operation receives the deadline's cancel token.
    const bool stopped = co_await operation(cancel);
    if (!stopped)
        co_return std::unexpected(StopError(StopFailed{}));
    // A late success still counts.
    self->m_confirmed = true;
    co_return std::expected<void, StopError>{};
}

} // namespace brivane
