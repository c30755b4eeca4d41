/*
 * Tests for CompactionCoordinator, which runs one history compaction operation at a time and
 * reports its Outcome through a completion callback. start takes a batch, an urgency flag, the
 * attempt time, the operation and the completion. It refuses while a run is active and, unless
 * urgent, within a minute of the last attempt. The operation begins on a later turn of the event
 * loop and receives a CancelToken. Its outcome reaches the completion only if the run was neither
 * cancelled nor timed out by the injected clock. The fixture drives each operation by hand through
 * a shared PendingCall.
 */
#include "core/context/CompactionCoordinator.h"

#include "core/async/ManualClock.h"
#include "core/async/OneShot.h"
#include "support/AsyncTest.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;

namespace compaction_coordinator_test {

using Outcome = CompactionCoordinator::Outcome;

// One compaction call that the test finishes by hand. Like a real call it ends when its
// token is cancelled, unless the test wants one that answers late.
struct PendingCall {
    OneShot<Outcome> result;
    std::optional<CancelToken> token;
    int started = 0;
    bool ignoresCancellation = false;
};

// Counts the start, records the token, then waits on the one-shot result. Unless told to ignore
// cancellation, cancelling the token sets the result to a Cancelled error, which ends the wait.
// The anchor and registration live in this coroutine frame while it waits.
QCoro::Task<Outcome> waitForResult(std::shared_ptr<PendingCall> call, CancelToken token)
{
    ++call->started;
    call->token = token;
    QObject anchor;
    CancelRegistration registration;
    if (!call->ignoresCancellation) {
        registration = token.onCancel(
            &anchor, [result = call->result] { result.set(std::unexpected(ModelRequestError(Cancelled {}))); });
    }
    co_return co_await call->result;
}

// Records what the completion saw: the outcome and batch, whether isRunning was still true at that
// moment, and whether it ran on the application's main thread.
struct Delivery {
    Outcome outcome;
    CompactionBatch batch;
    bool runningDuringCompletion = true;
    bool onMainThread = false;
};

class CompactionCoordinatorTest : public ::testing::Test
{
protected:
    CompactionCoordinator::Operation operation(const std::shared_ptr<PendingCall> &call)
    {
        // The operation ignores the batch it is given and only waits on the shared call.
        return [call](CompactionBatch, CancelToken token) { return waitForResult(call, token); };
    }

    CompactionCoordinator::Completion completion()
    {
        return [this](const Outcome &outcome, const CompactionBatch &batch) {
            deliveries.append(
                Delivery {outcome, batch, coordinator->isRunning(), QThread::currentThread() == qApp->thread()});
        };
    }

    bool start(const std::shared_ptr<PendingCall> &call, double secondsAfterStart, bool urgent = false)
    {
        // secondsAfterStart becomes the attempt time as an offset from t0. This is separate from
        // the clock that measures the deadline.
        return coordinator->start(
            batch, urgent, t0.addMSecs(qint64(secondsAfterStart * 1000)), operation(call), completion());
    }

    // Lets work that would run on later turns of the loop run, for checks that it did not.
    void settle() { test::processEventsFor(20ms); }

    [[nodiscard]] static bool started(const std::shared_ptr<PendingCall> &call)
    {
        // True once the operation has begun exactly once.
        return test::waitUntil([&call] { return call->started == 1; });
    }

    [[nodiscard]] bool delivered()
    {
        return test::waitUntil([this] { return deliveries.size() == 1; });
    }

    // No run outlives its test.
    void TearDown() override
    {
        // A test may already have destroyed the coordinator, hence the check.
        if (coordinator)
            coordinator->cancel();
        settle();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<CompactionCoordinator> coordinator = std::make_unique<CompactionCoordinator>(clock);
    const CompactionBatch batch {
        newUuid(), 3, {ContextEvent {"speech:1", ContextEvent::Kind::interviewer, 1, "hi", true}}};
    const QDateTime t0 = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    QList<Delivery> deliveries;
};

// A draft quoting the batch's single event by its id, speech:1.
const SummaryDraft draft {{SummaryQuote {"speech:1", {"hi"}}}};

TEST_F(CompactionCoordinatorTest, DeliversOnceWhenIdleAndOnlyOneRunAtATime)
{
    auto call = std::make_shared<PendingCall>();
    ASSERT_TRUE(start(call, 0));
    EXPECT_TRUE(coordinator->isRunning());
    // start only schedules the run, so isRunning is true at once while the operation has not yet
    // begun.
    EXPECT_EQ(call->started, 0) << "the run begins after start() returned";
    EXPECT_FALSE(start(std::make_shared<PendingCall>(), 120));
    EXPECT_FALSE(start(std::make_shared<PendingCall>(), 120, true)) << "urgent or not";

    ASSERT_TRUE(started(call));
    call->result.set(draft);
    ASSERT_TRUE(delivered());
    EXPECT_EQ(deliveries[0].outcome, Outcome(draft));
    EXPECT_EQ(deliveries[0].batch, batch);
    // The run is marked finished before the completion is called.
    EXPECT_FALSE(deliveries[0].runningDuringCompletion);
    EXPECT_TRUE(deliveries[0].onMainThread);
    EXPECT_FALSE(coordinator->isRunning());
}

TEST_F(CompactionCoordinatorTest, AttemptsAreSpacedUnlessUrgent)
{
    auto first = std::make_shared<PendingCall>();
    ASSERT_TRUE(start(first, 0));
    ASSERT_TRUE(started(first));
    first->result.set(std::unexpected(ModelRequestError(ContextFailure::service("Model request failed (HTTP 503)."))));
    ASSERT_TRUE(delivered());
    EXPECT_EQ(deliveries[0].outcome.error().description(), "Model request failed (HTTP 503).");

    // A failed attempt still counts for the spacing; a refused one does not move it.
    EXPECT_FALSE(start(std::make_shared<PendingCall>(), 59));
    EXPECT_FALSE(start(std::make_shared<PendingCall>(), -5)) << "a time before the last attempt";
    // The refusals at 59 and −5 left the last attempt at 0, and exactly 60 s after it succeeds, so
    // the minute of spacing is inclusive.
    EXPECT_TRUE(start(std::make_shared<PendingCall>(), 60)) << "exactly a minute is enough";
    coordinator->cancel();
    // The cancel frees the run slot. 61 is only 1 s after the attempt at 60, which only urgency
    // allows.
    EXPECT_TRUE(start(std::make_shared<PendingCall>(), 61, true)) << "urgent waives the spacing";
}

TEST_F(CompactionCoordinatorTest, CancelledRunsNeverComplete)
{
    auto call = std::make_shared<PendingCall>();
    call->ignoresCancellation = true; // its outcome still arrives, after the cancel
    ASSERT_TRUE(start(call, 0));
    ASSERT_TRUE(started(call));
    ASSERT_TRUE(call->token);
    coordinator->cancel();
    // cancel clears isRunning at once. The token is then cancelled, and the completion is never
    // called even though the outcome still arrives.
    EXPECT_FALSE(coordinator->isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return call->token->isCancelled(); })) << "the operation is asked to stop";
    call->result.set(draft);
    settle();
    EXPECT_TRUE(deliveries.isEmpty());

    // The spacing counts from the cancelled attempt; a reset clears it.
    EXPECT_FALSE(start(std::make_shared<PendingCall>(), 30));
    coordinator->reset();
    auto next = std::make_shared<PendingCall>();
    EXPECT_TRUE(start(next, 30));

    // Cancelled before it began: the operation never starts.
    coordinator->cancel();
    settle();
    // Cancelling before the scheduled start means the operation is never invoked.
    EXPECT_EQ(next->started, 0);
    EXPECT_TRUE(deliveries.isEmpty());
}

TEST_F(CompactionCoordinatorTest, ARunOutlivingItsDeadlineDeliversTheTimeout)
{
    auto call = std::make_shared<PendingCall>();
    call->ignoresCancellation = true; // it answers after the deadline
    ASSERT_TRUE(start(call, 0));
    ASSERT_TRUE(started(call));
    // The deadline is 45 s on the injected clock: 44.9 s delivers nothing, and the next 0.1 s
    // delivers the timeout.
    clock->advanceSeconds(44.9);
    settle();
    EXPECT_TRUE(deliveries.isEmpty());
    clock->advanceSeconds(0.1);
    ASSERT_TRUE(delivered());
    EXPECT_EQ(deliveries[0].outcome,
        Outcome(std::unexpected(ModelRequestError(DeadlineError::timedOut("History compaction")))));
    EXPECT_TRUE(deliveries[0].outcome.error().description().startsWith("History compaction did not respond in time."));
    EXPECT_FALSE(deliveries[0].runningDuringCompletion);
    // The timeout also cancels the operation's token.
    EXPECT_TRUE(call->token->isCancelled());

    // The late answer is dropped.
    call->result.set(draft);
    settle();
    // The answer after the timeout is not delivered a second time.
    EXPECT_EQ(deliveries.size(), 1);
}

TEST_F(CompactionCoordinatorTest, OutcomesOfAGoneCoordinatorAreDropped)
{
    auto call = std::make_shared<PendingCall>();
    ASSERT_TRUE(start(call, 0));
    ASSERT_TRUE(started(call));
    coordinator.reset();
    // Destroying the coordinator leaves the token uncancelled, yet the outcome is never delivered.
    EXPECT_FALSE(call->token->isCancelled()) << "discarding does not cancel";
    call->result.set(draft);
    settle();
    EXPECT_TRUE(deliveries.isEmpty());
}

} // namespace compaction_coordinator_test
