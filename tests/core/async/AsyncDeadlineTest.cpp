/*
 * Tests AsyncDeadline::run, which races an operation against a time limit and the caller's cancel
 * token. An injected ManualClock makes the limit deterministic: advance moves time, and
 * pendingWakeups shows whether the timer is still armed. Scripted lets each test decide when and
 * with what the operation finishes, and records whether it started and which token it was given.
 * Each test checks the result and that the worker's token ends up cancelled.
 */
#include "core/async/AsyncDeadline.h"
#include "core/async/ManualClock.h"
#include "core/foundation/AnyError.h"

#include "support/AsyncTest.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;

namespace async_deadline_test {

// Its description() and defaulted equality let it sit in AnyError and be compared by EXPECT_EQ.
struct OperationError {
    QString text;
    [[nodiscard]] QString description() const { return text; }
    bool operator==(const OperationError &) const = default;
};

using Error = AnyError<Cancelled, DeadlineError, OperationError>;
using Result = std::expected<int, Error>;

// An operation whose outcome the test decides, and what it saw.
struct Scripted {
    // The test sets it to decide when the operation ends and with what result.
    OneShot<Result> outcome;
    // Shared pointers let the coroutine's copies and the test read the same flag and token.
    std::shared_ptr<bool> started = std::make_shared<bool>(false);
    std::shared_ptr<CancelToken> token = std::make_shared<CancelToken>();

    auto operation() const
    {
        // Captures copies of the gate and the shared pointers, so what the coroutine writes is
        // visible through the Scripted object.
        return [outcome = outcome, started = started, token = token](CancelToken given) -> QCoro::Task<Result> {
            *started = true;
            *token = given;
            co_return co_await outcome;
        };
    }
};

const QString label = QStringLiteral("Microphone startup");

TEST(AsyncDeadline, ReturnsTheOperationsValueOrErrorBeforeTheLimit)
{
    // A value and an operation error both pass through unchanged when delivered at 11 s of a 12 s
    // limit.
    for (const Result &given : {Result(7), Result(std::unexpect, OperationError{QStringLiteral("device busy")})}) {
        auto clock = std::make_shared<ManualClock>();
        Scripted op;
        auto running = AsyncDeadline::run(12.0, label, CancelToken(), op.operation(), clock);
        clock->advance(11s);
        op.outcome.set(given);
        // Finishing before the limit disarms the timer, so no wakeup remains queued.
        EXPECT_EQ(clock->pendingWakeups(), 0u) << "the timer is cancelled";
        const auto result = test::runTask(std::move(running), 1s);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, given);
        EXPECT_TRUE(op.token->isCancelled()) << "the finished worker's token is cancelled too, harmlessly";
    }
}

TEST(AsyncDeadline, TimesOutAndCancelsAnOperationThatNeverReturns)
{
    auto clock = std::make_shared<ManualClock>();
    Scripted op;
    auto running = AsyncDeadline::run(12.0, label, CancelToken(), op.operation(), clock);
    // At 1 ms short of 12 s nothing has happened; the last 1 ms reaches the limit exactly and
    // fires it.
    clock->advance(12s - 1ms);
    EXPECT_FALSE(running.isReady());
    EXPECT_FALSE(op.token->isCancelled());
    clock->advance(1ms);

    const auto result = test::runTask(std::move(running), 1s);
    ASSERT_TRUE(result);
    ASSERT_FALSE(result->has_value());
    // The description is the label followed by a fixed sentence, so "Microphone startup" yields
    // "Microphone startup did not respond in time…".
    EXPECT_EQ(result->error(), Error(DeadlineError::timedOut(label)));
    EXPECT_EQ(result->error().description(),
              QStringLiteral("Microphone startup did not respond in time. Check the system permission dialog or the "
                             "system settings, then retry."));
    EXPECT_TRUE(op.token->isCancelled());
    op.outcome.set(0); // lets the abandoned worker end
}

TEST(AsyncDeadline, DropsWhatTheOperationDeliversAfterTheLimit)
{
    for (const Result &late : {Result(5), Result(std::unexpect, OperationError{QStringLiteral("late failure")})}) {
        auto clock = std::make_shared<ManualClock>();
        Scripted op;
        auto running = AsyncDeadline::run(3.0, label, CancelToken(), op.operation(), clock);
        // At exactly 3 s the timeout has already fired, so the late value or error is dropped.
        clock->advance(3s);
        op.outcome.set(late);
        const auto result = test::runTask(std::move(running), 1s);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, Result(std::unexpect, DeadlineError::timedOut(label)));
    }
}

TEST(AsyncDeadline, AnAlreadyCancelledCallerNeverStartsTheOperation)
{
    auto clock = std::make_shared<ManualClock>();
    Scripted op;
    CancelToken cancel;
    // Because the token is cancelled before the call, run returns Cancelled without starting the
    // operation or arming a timer.
    cancel.cancel();
    const auto result = test::runTask(AsyncDeadline::run(8.0, label, cancel, op.operation(), clock), 1s);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Result(std::unexpect, Cancelled{}));
    EXPECT_FALSE(*op.started);
    EXPECT_EQ(clock->pendingWakeups(), 0u);
}

TEST(AsyncDeadline, ACallerCancelledMidwayGetsCancelledWithoutWaitingForTheOperation)
{
    auto clock = std::make_shared<ManualClock>();
    Scripted op;
    CancelToken cancel;
    auto running = AsyncDeadline::run(60.0, label, cancel, op.operation(), clock);
    // The operation starts before run returns, since started is already true here.
    EXPECT_TRUE(*op.started);
    cancel.cancel();

    const auto result = test::runTask(std::move(running), 1s);
    ASSERT_TRUE(result) << "cancellation must not wait for the clock or the operation";
    EXPECT_EQ(*result, Result(std::unexpect, Cancelled{}));
    EXPECT_TRUE(op.token->isCancelled());
    // Cancellation also disarms the timer, leaving no pending wakeup.
    EXPECT_EQ(clock->pendingWakeups(), 0u);
    op.outcome.set(1); // a late result is dropped
}

TEST(AsyncDeadline, ALimitOfZeroOrLessFiresOnTheNextTurn)
{
    // A zero or negative limit fires without moving the clock. With an empty label the description
    // begins with a space. An operation that finishes before the first turn still wins.
    for (const double limit : {0.0, -4.0}) {
        auto clock = std::make_shared<ManualClock>();
        Scripted pending;
        const auto timedOut = test::runTask(AsyncDeadline::run(limit, QString(), CancelToken(), pending.operation(), clock), 1s);
        ASSERT_TRUE(timedOut) << "no clock movement is needed";
        ASSERT_FALSE(timedOut->has_value());
        EXPECT_EQ(timedOut->error().description(),
                  QStringLiteral(" did not respond in time. Check the system permission dialog or the system settings, "
                                 "then retry."));
        pending.outcome.set(0);

        const auto immediate = test::runTask(
            AsyncDeadline::run(limit, label, CancelToken(),
                               [](CancelToken) -> QCoro::Task<Result> { co_return 3; }, clock),
            1s);
        ASSERT_TRUE(immediate);
        EXPECT_EQ(*immediate, Result(3)) << "an operation done before the first turn wins";
    }
}

TEST(AsyncDeadline, TimesOutOnTheRealContinuousClock)
{
    QElapsedTimer elapsed;
    elapsed.start();
    Scripted op;
    // With no clock passed, the real clock is used. A 0.05 s limit must take at least 45 ms, a
    // bound a little under 50 ms.
    const auto result = test::runTask(AsyncDeadline::run(0.05, label, CancelToken(), op.operation()), 5s);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Result(std::unexpect, DeadlineError::timedOut(label)));
    EXPECT_GE(elapsed.elapsed(), 45);
    op.outcome.set(0);
}

TEST(DeadlineError, EqualWhenTheLabelsAre)
{
    // Equality compares only the labels.
    EXPECT_EQ(DeadlineError::timedOut(QStringLiteral("a")), DeadlineError::timedOut(QStringLiteral("a")));
    EXPECT_NE(DeadlineError::timedOut(QStringLiteral("a")), DeadlineError::timedOut(QStringLiteral("b")));
}

} // namespace async_deadline_test
