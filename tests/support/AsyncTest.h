#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brivane::test {

// Runs a task on a local event loop until it finishes, for at most `timeout`. Gives the
// result, or nothing when the task was still running: a hung operation fails its test
// instead of hanging the program.
template <class T>
std::optional<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto result = std::make_shared<std::optional<T>>();
    QEventLoop loop;
    [](QCoro::Task<T> running, std::shared_ptr<std::optional<T>> out, QPointer<QEventLoop> owner) -> QCoro::Task<void> {
        auto value = co_await running;
        out->emplace(std::move(value));
        if (owner)
            owner->quit();
    }(std::move(task), result, QPointer<QEventLoop>(&loop));
    if (!result->has_value()) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return std::move(*result);
}

// Processes events until `done` returns true or the time is up; returns `done()`. Assert
// on it: a wait whose end is not checked passes whether or not the thing happened.
[[nodiscard]] inline bool waitUntil(
    const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QDeadlineTimer deadline(timeout);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Processes events until the work queued so far has had its turn: posted calls and zero
// timers queued before this call run before a zero timer it starts, which ends the wait. A
// turn, not a time: what the queued work queues in turn may still be waiting. False when the
// timer did not fire within `timeout`.
[[nodiscard]] inline bool waitForQueuedWork(std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QTimer marker;
    marker.setSingleShot(true);
    bool fired = false;
    QObject::connect(&marker, &QTimer::timeout, &marker, [&fired] { fired = true; });
    marker.start(0);
    return waitUntil([&fired] { return fired; }, timeout);
}

// Like waitUntil(), with the layouts widgets asked for run before each look: they run on
// later turns of the loop, and a page is only whole once they all have.
[[nodiscard]] inline bool waitForLayout(
    const std::function<bool()> &laidOut, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return waitUntil(
        [&laidOut] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return laidOut();
        },
        timeout);
}

// Runs the event loop for a while so queued work (posted calls, zero timers) runs. Its end
// proves nothing on a loaded machine: before a check that something happened, wait for it
// with waitUntil(); this is for pacing and for the time in which something must not happen.
inline void processEventsFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

} // namespace brivane::test
