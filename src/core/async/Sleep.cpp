/*
 * Races a wakeup on the clock against the token: whichever sets the shared OneShot first decides
 * and the other is ignored. The registration and wakeup are locals, so both end with the
 * coroutine.
 */
#include "core/async/Sleep.h"

#include "core/async/OneShot.h"

#include <QObject>

namespace brivane {

QCoro::Task<std::expected<void, Cancelled>> sleepFor(SteadyClock::Duration delay, CancelToken cancel,
                                                    std::shared_ptr<SteadyClock> clock)
{
    if (cancel.isCancelled())
        co_return std::unexpected(Cancelled{});

    OneShot<bool> woke; // true: the time passed; false: cancelled
    QObject anchor;
    auto registration = cancel.onCancel(&anchor, [woke] { woke.set(false); });
    auto wakeup = clock->schedule(delay, [woke] { woke.set(true); });

    const bool elapsed = co_await woke;
    if (!elapsed)
        co_return std::unexpected(Cancelled{});
    co_return {};
}

} // namespace brivane
