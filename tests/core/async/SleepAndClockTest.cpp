#include "core/async/ManualClock.h"
#include "core/async/Sleep.h"

#include "support/AsyncTest.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;

TEST(Sleep, WakesWhenTheInjectedClockReachesTheDelay)
{
    auto clock = std::make_shared<ManualClock>();
    auto sleeping = sleepFor(20s, CancelToken(), clock);

    clock->advance(20s - 1ns);
    EXPECT_FALSE(sleeping.isReady());
    clock->advance(1ns);
    EXPECT_TRUE(sleeping.isReady());
    const auto result = test::runTask(std::move(sleeping));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(clock->pendingWakeups(), 0u);
}

TEST(Sleep, CancellationWakesItEarly)
{
    auto clock = std::make_shared<ManualClock>();
    CancelToken cancel;
    auto sleeping = sleepFor(3600s, cancel, clock);
    cancel.cancel();
    const auto result = test::runTask(std::move(sleeping), 1s);
    ASSERT_TRUE(result) << "a cancelled sleep must end without the clock moving";
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().description(), QStringLiteral("Cancelled."));
    EXPECT_EQ(clock->pendingWakeups(), 0u) << "the wakeup goes with the sleep";

    CancelToken already;
    already.cancel();
    const auto immediate = test::runTask(sleepFor(1s, already, clock), 1s);
    ASSERT_TRUE(immediate);
    EXPECT_FALSE(immediate->has_value());
}

TEST(Sleep, RunsOnTheSystemClocks)
{
    for (const auto &clock : {SteadyClock::monotonic(), SteadyClock::continuous()}) {
        QElapsedTimer elapsed;
        elapsed.start();
        const auto before = clock->now();
        const auto result = test::runTask(sleepFor(30ms, CancelToken(), clock), 2s);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->has_value());
        EXPECT_GE(clock->now() - before, 30ms);
        EXPECT_LT(elapsed.elapsed(), 1000);
    }
}

TEST(ManualClock, FiresWakeupsInDueOrderAtTheirOwnTimes)
{
    auto clock = std::make_shared<ManualClock>();
    const auto start = clock->now();
    QList<std::pair<int, SteadyClock::Duration>> fired;
    auto late = clock->schedule(5s, [&] { fired.append({5, clock->now() - start}); });
    auto early = clock->schedule(2s, [&] { fired.append({2, clock->now() - start}); });
    auto cancelled = clock->schedule(3s, [&] { fired.append({3, clock->now() - start}); });
    cancelled.reset();

    clock->advance(10s);
    const QList<std::pair<int, SteadyClock::Duration>> expected{{2, 2s}, {5, 5s}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock->now() - start, 10s);
}

TEST(ManualClock, ItsWallClockMovesWithIt)
{
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
    const auto wall = clock->wallClock();
    clock->advanceSeconds(90.5);
    EXPECT_EQ(wall->now(), QDateTime(QDate(2025, 3, 1), QTime(12, 1, 30, 500), Qt::UTC));
    clock->setWallNow(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    clock->advance(1s);
    EXPECT_EQ(wall->now(), QDateTime(QDate(2030, 1, 1), QTime(0, 0, 1), Qt::UTC));
}

TEST(SteadyClock, SecondsBecomeDurationsWithoutOverflow)
{
    EXPECT_EQ(durationFromSeconds(1.5), 1500ms);
    EXPECT_EQ(durationFromSeconds(-3), SteadyClock::Duration::zero());
    EXPECT_EQ(durationFromSeconds(std::nan("")), SteadyClock::Duration::zero());
    EXPECT_GT(durationFromSeconds(1e300), std::chrono::hours(24 * 365 * 99));
    EXPECT_GT(durationFromSeconds(std::numeric_limits<double>::infinity()), SteadyClock::Duration::zero());
}
