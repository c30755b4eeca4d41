/*
 * Drives each operation in its own repeat coroutine, with one CancelToken per coroutine kept in
 * m_tasks. start() first cancels the tokens of any earlier run, then starts one coroutine per
 * operation. Each coroutine yields once, calls its operation with true, then loops: sleep the
 * interval, call with false. Cancellation is checked before every sleep and every call, so a
 * cancelled coroutine finishes its current call and then ends.
 */
#include "core/capture/LiveInputLoop.h"

#include "core/async/AwaitNamed.h"
#include "core/async/Sleep.h"

namespace brivane {

LiveInputLoop::LiveInputLoop(std::shared_ptr<SteadyClock> clock)
    : m_clock(std::move(clock))
{ }

LiveInputLoop::~LiveInputLoop()
{
    stop();
}

void LiveInputLoop::start(SteadyClock::Duration interval, QList<Operation> operations)
{
    // Earlier tasks are cancelled before new ones start, so after its current call no task of an
    // earlier run calls again.
    stop();
    for (Operation &operation : operations) {
        CancelToken cancel;
        m_tasks.append(cancel);
        // The coroutine gets copies of the token and the clock rather than this object, which may
        // be destroyed while the coroutine still runs.
        repeat(cancel, std::move(operation), interval, m_clock);
    }
}

void LiveInputLoop::stop()
{
    for (const CancelToken &task : std::as_const(m_tasks))
        task.cancel();
    // Clearing the list makes running() report false.
    m_tasks.clear();
}

QCoro::Task<void> LiveInputLoop::repeat(
    CancelToken cancel, Operation operation, SteadyClock::Duration interval, std::shared_ptr<SteadyClock> clock)
{
    // The first call comes on the next event-loop turn, after start() returned.
    auto start = sleepFor(SteadyClock::Duration::zero(), cancel, clock);
    // A failed sleep, or a cancellation that came during it, ends the task before the first call.
    if (!co_await awaitNamed(start) || cancel.isCancelled())
        co_return;
    auto first = operation(true);
    // The next pause starts only after this call finished, which is why calls of one operation
    // never overlap.
    co_await awaitNamed(first);
    for (;;) {
        if (cancel.isCancelled())
            co_return;
        auto pause = sleepFor(interval, cancel, clock);
        if (!co_await awaitNamed(pause))
            co_return;
        // Checked again because stop() may have cancelled during the sleep.
        if (cancel.isCancelled())
            co_return;
        auto again = operation(false);
        co_await awaitNamed(again);
    }
}

} // namespace brivane
