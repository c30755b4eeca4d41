/*
 * Checks sleepFor and the clocks it runs on. One is a ManualClock that moves only when advanced;
 * the others are the system SteadyClocks, monotonic and continuous. sleepFor yields a task that
 * succeeds when its clock reaches the delay, or fails with Cancelled when its token is cancelled,
 * and in both cases its wakeup leaves the clock. The system clocks are also checked against the
 * kernel by diffing timer descriptors listed in /proc/self/fdinfo before and after scheduling.
 * durationFromSeconds is covered for negative, NaN, huge and infinite input.
 */
#include "core/async/ManualClock.h"
#include "core/async/Sleep.h"

#include "support/AsyncTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ctime>

using namespace brivane;
using namespace std::chrono_literals;

TEST(Sleep, WakesWhenTheInjectedClockReachesTheDelay)
{
    auto clock = std::make_shared<ManualClock>();
    auto sleeping = sleepFor(20s, CancelToken(), clock);

    // One nanosecond short of 20 s must not wake the sleep, so reaching the deadline is what wakes
    // it. isReady changes within advance() itself, with no event-loop turn.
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
    // The clock is never advanced, so only the cancellation can end this 3600 s sleep within
    // runTask's 1 s bound.
    const auto result = test::runTask(std::move(sleeping), 1s);
    ASSERT_TRUE(result) << "a cancelled sleep must end without the clock moving";
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().description(), QStringLiteral("Cancelled."));
    EXPECT_EQ(clock->pendingWakeups(), 0u) << "the wakeup goes with the sleep";

    // A token that is already cancelled when sleepFor is called must also fail the sleep.
    CancelToken already;
    already.cancel();
    const auto immediate = test::runTask(sleepFor(1s, already, clock), 1s);
    ASSERT_TRUE(immediate);
    EXPECT_FALSE(immediate->has_value());
}

TEST(Sleep, RunsOnTheSystemClocks)
{
    // Each system clock must show at least 30 ms on itself and under one second of elapsed wall
    // time, so the sleep neither ends early nor hangs.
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
    // Resetting the returned handle withdraws the 3 s wakeup, so it must not fire when the clock
    // passes 3 s.
    cancelled.reset();

    // A single 10 s advance must fire each due wakeup at its own time. The 2 s callback sees now()
    // - start == 2s, not 10s, and the 5 s callback sees 5s, in that order.
    clock->advance(10s);
    const QList<std::pair<int, SteadyClock::Duration>> expected{{2, 2s}, {5, 5s}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock->now() - start, 10s);
}

TEST(ManualClock, ItsWallClockMovesWithIt)
{
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
    // The wall clock is fetched before advancing yet reflects later advances. 90.5 s moves 12:00
    // to 12:01:30.500.
    const auto wall = clock->wallClock();
    clock->advanceSeconds(90.5);
    EXPECT_EQ(wall->now(), QDateTime(QDate(2025, 3, 1), QTime(12, 1, 30, 500), Qt::UTC));
    // setWallNow moves the wall origin, and later advances count from the new value: 2030-01-01
    // 00:00 plus 1 s.
    clock->setWallNow(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    clock->advance(1s);
    EXPECT_EQ(wall->now(), QDateTime(QDate(2030, 1, 1), QTime(0, 0, 1), Qt::UTC));
}

TEST(SteadyClock, SecondsBecomeDurationsWithoutOverflow)
{
    // Negative and NaN seconds become zero. 1e300 and infinity must stay positive and very large
    // rather than wrap; the 99-year bound only shows there was no overflow.
    EXPECT_EQ(durationFromSeconds(1.5), 1500ms);
    EXPECT_EQ(durationFromSeconds(-3), SteadyClock::Duration::zero());
    EXPECT_EQ(durationFromSeconds(std::nan("")), SteadyClock::Duration::zero());
    EXPECT_GT(durationFromSeconds(1e300), std::chrono::hours(24 * 365 * 99));
    EXPECT_GT(durationFromSeconds(std::numeric_limits<double>::infinity()), SteadyClock::Duration::zero());
}

namespace sleep_and_clock_test {

// The kernel timers of this process: file descriptor → (clock id, seconds left).
QMap<int, std::pair<int, double>> kernelTimers()
{
    // Keyed by descriptor number so that a before/after pair can be diffed by key. A descriptor
    // whose fdinfo cannot be opened is skipped.
    QMap<int, std::pair<int, double>> timers;
    // Only timer descriptors list a clock id and a time left in their fdinfo.
    const QDir descriptors(QStringLiteral("/proc/self/fdinfo"));
    for (const QString &name : descriptors.entryList(QDir::Files)) {
        QFile info(descriptors.filePath(name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(info.readAll());
        static const QRegularExpression clock(QStringLiteral("clockid:\\s*(\\d+)"));
        // it_value is printed as (seconds, nanoseconds). For example, (3599, 500000000) becomes
        // 3599.5 s left.
        static const QRegularExpression left(QStringLiteral("it_value:\\s*\\((\\d+),\\s*(\\d+)\\)"));
        const auto clockMatch = clock.match(text);
        const auto leftMatch = left.match(text);
        if (clockMatch.hasMatch() && leftMatch.hasMatch())
            timers.insert(name.toInt(),
                          {clockMatch.captured(1).toInt(),
                           leftMatch.captured(1).toDouble() + leftMatch.captured(2).toDouble() / 1e9});
    }
    return timers;
}

TEST(SteadyClock, WakeupsAreKernelTimersOnTheirOwnClock)
{
    // A deadline that passes while the computer sleeps must fire on wake: only a timer on
    // the clock that counts sleep (CLOCK_BOOTTIME, id 7) does; one on CLOCK_MONOTONIC (1)
    // would still wait out the rest of its delay.
    struct Case {
        std::shared_ptr<SteadyClock> clock;
        int clockId;
    };
    // Removing the descriptors that existed before leaves only the timer this schedule() created.
    // The range from 3590 to 3600 s allows for time passing between scheduling and reading.
    for (const Case &c : {Case{SteadyClock::continuous(), CLOCK_BOOTTIME}, Case{SteadyClock::monotonic(), CLOCK_MONOTONIC}}) {
        const auto before = kernelTimers();
        auto wakeup = c.clock->schedule(3600s, [] {});
        auto after = kernelTimers();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            after.remove(it.key());
        ASSERT_EQ(after.size(), 1) << "clock " << c.clockId;
        EXPECT_EQ(after.first().first, c.clockId);
        EXPECT_GT(after.first().second, 3590);
        EXPECT_LE(after.first().second, 3600);

        wakeup.reset();
        EXPECT_EQ(kernelTimers().size(), before.size()) << "a cancelled wakeup gives its timer back";
    }
}

TEST(SteadyClock, SystemWakeupsFireOnceAndMayEndThemselves)
{
    for (const auto &clock : {SteadyClock::monotonic(), SteadyClock::continuous()}) {
        int fired = 0;
        std::unique_ptr<ScheduledWakeup> wakeup;
        // The callback resets its own handle while running, so a wakeup must survive being
        // destroyed from inside its callback and must fire only once.
        wakeup = clock->schedule(SteadyClock::Duration::zero(), [&] {
            ++fired;
            wakeup.reset();
        });
        EXPECT_EQ(fired, 0) << "a zero delay fires on the next event-loop turn, not inside schedule()";
        EXPECT_TRUE(test::waitUntil([&] { return fired == 1; }, 2s));
        // Extra event processing gives a second firing the chance to show up before the count is
        // checked.
        test::processEventsFor(20ms);
        EXPECT_EQ(fired, 1);

        int cancelledFired = 0;
        // The cancelled 10 ms wakeup gets 40 ms of event processing, four times its delay, to show
        // that it does not fire.
        auto cancelled = clock->schedule(10ms, [&] { ++cancelledFired; });
        cancelled.reset();
        test::processEventsFor(40ms);
        EXPECT_EQ(cancelledFired, 0);
    }
}

} // namespace sleep_and_clock_test
