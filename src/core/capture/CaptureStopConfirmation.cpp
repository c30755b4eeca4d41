#include "core/capture/CaptureStopConfirmation.h"

#include "core/async/AsyncDeadline.h"
#include "core/foundation/AnyError.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

namespace brivane {

namespace {

struct StopFailed {
    [[nodiscard]] QString description() const { return QStringLiteral("The stream did not stop."); }
    bool operator==(const StopFailed &) const = default;
};

using StopError = AnyError<Cancelled, DeadlineError, StopFailed>;

} // namespace

// The single attempt; every caller waits on its end.
struct CaptureStopConfirmation::Attempt {
    QPromise<void> ended;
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
        m_cleanup->ended.start();
        run(shared_from_this(), m_cleanup, seconds, std::move(operation));
    }
    const auto self = shared_from_this();
    const QFuture<void> ended = m_cleanup->future;
    co_await qCoro(ended).waitForFinished();
    co_return self->m_confirmed;
}

QCoro::Task<void> CaptureStopConfirmation::run(std::shared_ptr<CaptureStopConfirmation> self,
                                               std::shared_ptr<Attempt> attempt, double seconds, Operation operation)
{
    // Not tied to any caller: a caller that gives up does not stop the attempt.
    const auto outcome = co_await AsyncDeadline::run(
        seconds, label, CancelToken(),
        [self, operation = std::move(operation)](CancelToken cancel) -> QCoro::Task<std::expected<void, StopError>> {
            const bool stopped = co_await operation(cancel);
            if (!stopped)
                co_return std::unexpected(StopError(StopFailed{}));
            // A late success still counts.
            self->m_confirmed = true;
            co_return std::expected<void, StopError>{};
        },
        self->m_clock);
    (void)outcome;
    attempt->ended.finish();
}

} // namespace brivane
