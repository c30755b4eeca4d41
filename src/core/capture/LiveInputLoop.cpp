#include "core/capture/LiveInputLoop.h"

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
    stop();
    const QUuid token = m_shared->generation;
    for (Operation &operation : operations) {
        CancelToken cancel;
        m_tasks.append(cancel);
        repeat(m_shared, token, cancel, std::move(operation), interval, m_clock);
    }
}

void LiveInputLoop::stop()
{
    m_shared->generation = QUuid::createUuid();
    for (const CancelToken &task : std::as_const(m_tasks))
        task.cancel();
    m_tasks.clear();
}

QCoro::Task<void> LiveInputLoop::repeat(std::weak_ptr<Shared> loop, QUuid token, CancelToken cancel,
    Operation operation, SteadyClock::Duration interval, std::shared_ptr<SteadyClock> clock)
{
    const auto current = [&] {
        const auto shared = loop.lock();
        return shared && shared->generation == token && !cancel.isCancelled();
    };
    // Tasks are created in a statement of their own and then awaited: GCC 12 mishandles
    // the temporaries of a call inside a co_await expression when the task has already
    // finished. The first call comes on the next event-loop turn, after start() returned.
    auto start = sleepFor(SteadyClock::Duration::zero(), cancel, clock);
    if (!co_await std::move(start) || !current())
        co_return;
    auto first = operation(true);
    co_await std::move(first);
    for (;;) {
        if (!current())
            co_return;
        auto pause = sleepFor(interval, cancel, clock);
        if (!co_await std::move(pause))
            co_return;
        if (!current())
            co_return;
        auto again = operation(false);
        co_await std::move(again);
    }
}

} // namespace brivane
