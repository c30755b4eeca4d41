#pragma once

#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>

namespace brivane {

// Runs a fixed set of connection operations repeatedly while a live session runs: each
// operation is called at once and then again one interval after each call has finished,
// until the loop is stopped or started again. Calls of one operation never overlap; the
// operations of one loop run side by side. GUI thread only.
class LiveInputLoop
{
public:
    // Takes true on its first call after a start (the only call that may show a
    // permission prompt) and false on every later call.
    using Operation = std::function<QCoro::Task<void>(bool first)>;

    explicit LiveInputLoop(std::shared_ptr<SteadyClock> clock = SteadyClock::monotonic());
    ~LiveInputLoop();
    LiveInputLoop(const LiveInputLoop &) = delete;
    LiveInputLoop &operator=(const LiveInputLoop &) = delete;

    // Stops any previous run first.
    void start(SteadyClock::Duration interval, QList<Operation> operations);
    // An operation that is running is not interrupted, but its task calls nothing more.
    void stop();

    [[nodiscard]] bool running() const { return !m_tasks.isEmpty(); }

private:
    static QCoro::Task<void> repeat(
        CancelToken cancel, Operation operation, SteadyClock::Duration interval, std::shared_ptr<SteadyClock> clock);

    std::shared_ptr<SteadyClock> m_clock;
    // One cancellation per running operation task; stop() (and so the destructor) cancels
    // them all, which is what ends a task of an earlier run.
    QList<CancelToken> m_tasks;
};

} // namespace brivane
