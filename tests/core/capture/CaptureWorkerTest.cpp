/*
 * Tests the capture worker and stop confirmation. CaptureWorker::start runs an operation on the
 * worker's own thread under a shared CaptureLease and a CancelToken. A failure, a cancellation
 * before the operation runs, or a lease invalidated during it each end in one cleanup call and an
 * invalid lease. Jobs posted to the worker run in order, which lets a gate future hold the queue.
 * CaptureStopConfirmation runs a stop operation once, times out on an injected clock without
 * retrying, and keeps a late or self-reported stop as confirmed.
 */
#include "core/capture/CaptureStopConfirmation.h"
#include "core/capture/CaptureWorker.h"

#include "core/async/ManualClock.h"
#include "core/foundation/AnyError.h"

#include "support/AsyncTest.h"

#include <QCoroFuture>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace std::chrono_literals;

namespace brivane {
namespace capture_worker_test {

// A second error kind beside Cancelled, so an operation's own failure can be told apart from a
// cancellation inside the AnyError.
struct Failed {
    [[nodiscard]] QString description() const { return QStringLiteral("failed"); }
    bool operator==(const Failed &) const = default;
};
using Error = AnyError<Cancelled, Failed>;
using Result = std::expected<void, Error>;

// What ran on the worker, in order, from any thread.
struct Journal {
    std::mutex mutex;
    QStringList entries;
    // Starts true and can only be cleared, so a single entry added on the GUI thread makes it
    // false for good.
    std::atomic<bool> offGuiThread{true};
    // Captured at construction, so the Journal must be built on the thread that counts as the GUI
    // thread, here the test thread.
    QThread *gui = QThread::currentThread();

    void add(const QString &entry)
    {
        offGuiThread = offGuiThread && QThread::currentThread() != gui;
        // The mutex is needed because add runs on the worker thread while read runs on the test
        // thread.
        std::lock_guard guard(mutex);
        entries.append(entry);
    }
    QStringList read()
    {
        std::lock_guard guard(mutex);
        return entries;
    }
};

// Turns a void task into one that yields true, so that runTask's result shows the task completed.
QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

TEST(CaptureLease, StaysInvalidOnceInvalidated)
{
    CaptureLease lease;
    EXPECT_TRUE(lease.isValid());
    EXPECT_TRUE(lease.check().has_value());
    lease.invalidate();
    EXPECT_FALSE(lease.isValid());
    // An invalidated lease reports the same Cancelled error that a cancelled caller gets.
    EXPECT_EQ(lease.check(), std::unexpected(Cancelled{}));
}

TEST(CaptureWorker, RunsTheOperationOnItsThreadAndCleansUpOnlyAfterAFailure)
{
    CaptureWorker worker(QStringLiteral("test.capture"));
    Journal journal;
    std::function<Result()> succeed = [&] {
        journal.add(QStringLiteral("operation"));
        return Result{};
    };
    std::function<void()> cleanup = [&] { journal.add(QStringLiteral("cleanup")); };
    auto lease = std::make_shared<CaptureLease>();
    // A successful operation runs no cleanup and leaves the lease valid for the next start.
    EXPECT_EQ(test::runTask(worker.start<Error>(lease, CancelToken(), succeed, cleanup)), Result{});
    EXPECT_TRUE(lease->isValid());

    std::function<Result()> fail = [&] {
        journal.add(QStringLiteral("failing operation"));
        return Result(std::unexpected(Error(Failed{})));
    };
    const auto failed = test::runTask(worker.start<Error>(lease, CancelToken(), fail, cleanup));
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->error().is<Failed>());
    EXPECT_FALSE(lease->isValid());
    // cleanup appears once, after the failing operation only, so the successful start did not run
    // it.
    EXPECT_EQ(journal.read(), (QStringList{"operation", "failing operation", "cleanup"}));
    EXPECT_TRUE(journal.offGuiThread);
}

TEST(CaptureWorker, ACancelledCallerNeverRunsTheOperationButCleansUpOnce)
{
    CaptureWorker worker(QStringLiteral("test.capture"));
    Journal journal;
    std::function<Result()> operation = [&] {
        journal.add(QStringLiteral("operation"));
        return Result{};
    };
    std::function<void()> cleanup = [&] { journal.add(QStringLiteral("cleanup")); };

    // Hold the worker so the start waits in its queue.
    QPromise<void> gate;
    gate.start();
    const QFuture<void> opened = gate.future();
    // The lambda's capture is const, so a mutable copy of the future is made to wait on. This job
    // blocks the worker thread until gate.finish().
    worker.post([opened] { QFuture<void>(opened).waitForFinished(); });

    CancelToken cancel;
    auto lease = std::make_shared<CaptureLease>();
    auto running = worker.start<Error>(lease, cancel, operation, cleanup);
    // Cancelled while the start is still queued, so the operation must never run, yet cleanup must
    // run exactly once.
    cancel.cancel();
    // The cancel handler invalidates the lease.
    ASSERT_TRUE(test::waitUntil([&] { return !lease->isValid(); }));
    gate.finish();

    const auto result = test::runTask(std::move(running));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->error().is<Cancelled>());
    EXPECT_EQ(journal.read(), QStringList{"cleanup"});
}

TEST(CaptureWorker, ALeaseInvalidatedWhileTheOperationRunsTurnsSuccessIntoCleanup)
{
    CaptureWorker worker(QStringLiteral("test.capture"));
    Journal journal;
    auto lease = std::make_shared<CaptureLease>();
    std::function<Result()> operation = [&] {
        journal.add(QStringLiteral("starting"));
        lease->invalidate(); // the owner gave up meanwhile
        journal.add(QStringLiteral("started"));
        return Result{};
    };
    std::function<void()> cleanup = [&] { journal.add(QStringLiteral("cleanup")); };
    // The operation itself returned success, yet the result is Cancelled and cleanup follows, so
    // the lease is checked after the operation returns.
    const auto result = test::runTask(worker.start<Error>(lease, CancelToken(), operation, cleanup));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->error().is<Cancelled>());
    EXPECT_EQ(journal.read(), (QStringList{"starting", "started", "cleanup"}));
}

TEST(CaptureWorker, AStopWaitsBehindARunningStart)
{
    CaptureWorker worker(QStringLiteral("test.capture"));
    Journal journal;
    QPromise<void> gate;
    gate.start();
    const QFuture<void> opened = gate.future();
    std::function<Result()> slowStart = [&, opened] {
        journal.add(QStringLiteral("start begins"));
        QFuture<void>(opened).waitForFinished();
        journal.add(QStringLiteral("start ends"));
        return Result{};
    };
    auto start = worker.start<Error>(std::make_shared<CaptureLease>(), CancelToken(), slowStart, [] {});
    std::function<void()> stopping = [&] { journal.add(QStringLiteral("stop")); };
    // The stop is queued behind the start, so its callback must stay silent while the start blocks
    // on the gate.
    auto stop = worker.stop(stopping);
    ASSERT_TRUE(test::waitUntil([&] { return !journal.read().isEmpty(); }));
    // Extra event processing gives a wrongly ordered stop the chance to log before the check.
    test::processEventsFor(20ms);
    EXPECT_EQ(journal.read(), QStringList{"start begins"});
    gate.finish();
    EXPECT_EQ(test::runTask(completed(std::move(stop))), true);
    EXPECT_EQ(test::runTask(std::move(start)), Result{});
    EXPECT_EQ(journal.read(), (QStringList{"start begins", "start ends", "stop"}));
}

// A stop operation the test finishes by hand.
struct ScriptedStop {
    int runs = 0;
    // Holds the promise of the most recent run; finish() completes that one.
    std::shared_ptr<QPromise<bool>> pending;

    CaptureStopConfirmation::Operation operation()
    {
        // The CancelToken passed in is ignored, so a run that timed out stays pending until
        // finish() is called.
        return [this](CancelToken) { return run(this); };
    }
    static QCoro::Task<bool> run(ScriptedStop *self)
    {
        ++self->runs;
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        self->pending = promise;
        const QFuture<bool> future = promise->future();
        co_await qCoro(QFuture<void>(future)).waitForFinished();
        // A promise finished without a result reads as false, so only addResult(true) counts as a
        // stop.
        co_return future.resultCount() > 0 && future.result();
    }
    void finish(bool stopped)
    {
        pending->addResult(stopped);
        pending->finish();
    }
};

TEST(CaptureStopConfirmation, ConfirmsAStopThatEndsInTime)
{
    auto clock = std::make_shared<ManualClock>();
    auto confirmation = std::make_shared<CaptureStopConfirmation>(clock);
    ScriptedStop stop;
    auto first = confirmation->stop(3, stop.operation());
    stop.finish(true);
    // The operation finished before any clock advance, so stop resolves true without reaching the
    // timeout.
    EXPECT_EQ(test::runTask(std::move(first)), true);
    EXPECT_TRUE(confirmation->confirmed());
    // Once confirmed, stop returns true without running the operation again, leaving runs at 1.
    EXPECT_EQ(test::runTask(confirmation->stop(3, stop.operation())), true);
    EXPECT_EQ(stop.runs, 1);
}

TEST(CaptureStopConfirmation, ATimedOutStopIsNeverRetriedButCountsWhenItEndsLate)
{
    auto clock = std::make_shared<ManualClock>();
    auto confirmation = std::make_shared<CaptureStopConfirmation>(clock);
    ScriptedStop stop;
    auto first = confirmation->stop(3, stop.operation());
    // Advancing by 3 s, matching the 3 passed to stop, ends the wait with false while the
    // operation is still pending.
    clock->advance(3s);
    EXPECT_EQ(test::runTask(std::move(first)), false);

    // A second stop does not run the operation again.
    EXPECT_EQ(test::runTask(confirmation->stop(3, stop.operation())), false);
    EXPECT_EQ(stop.runs, 1);

    stop.finish(true);
    // The late true result is still recorded, and confirmed() becomes true once the event loop
    // delivers it.
    ASSERT_TRUE(test::waitUntil([&] { return confirmation->confirmed(); }));
    EXPECT_EQ(test::runTask(confirmation->stop(3, stop.operation())), true);
    EXPECT_EQ(stop.runs, 1);
}

TEST(CaptureStopConfirmation, AFailedStopStaysUnconfirmed)
{
    auto confirmation = std::make_shared<CaptureStopConfirmation>(std::make_shared<ManualClock>());
    ScriptedStop stop;
    auto first = confirmation->stop(3, stop.operation());
    stop.finish(false);
    // A false result is final: the next stop reports false without a new run.
    EXPECT_EQ(test::runTask(std::move(first)), false);
    EXPECT_EQ(test::runTask(confirmation->stop(3, stop.operation())), false);
    EXPECT_EQ(stop.runs, 1);
}

TEST(CaptureStopConfirmation, AStreamThatStoppedByItselfNeedsNoStop)
{
    auto confirmation = std::make_shared<CaptureStopConfirmation>(std::make_shared<ManualClock>());
    // Marks the stream stopped up front, so stop returns true with no call to the operation.
    confirmation->confirmStopped();
    ScriptedStop stop;
    EXPECT_EQ(test::runTask(confirmation->stop(3, stop.operation())), true);
    EXPECT_EQ(stop.runs, 0);
}

} // namespace
} // namespace brivane
