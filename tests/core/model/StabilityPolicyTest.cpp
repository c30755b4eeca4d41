/*
 * Tests three small policies: ScreenStabilizer decides from a stream of screen signatures and
 * times when to read the screen, ScrollFollowPolicy decides whether a view keeps following new
 * content, and timeLabel formats a duration. Each stabilizer test drives one instance with calls
 * in time order, since its answer depends on what earlier calls saw.
 */
#include "core/model/ScreenStabilizer.h"
#include "core/model/ScrollFollowPolicy.h"
#include "core/model/TimeLabel.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brivane;

namespace stability_policy_test {

// A uniform signature of 96 * 54 bytes by default, every byte equal to fill.
QByteArray screen(char fill, qsizetype size = 96 * 54)
{
    return QByteArray(size, fill);
}

TEST(ScreenStabilizer, ReadsOnceAfterTheScreenIsQuiet)
{
    ScreenStabilizer stabilizer;
    // A read comes once the signature has stayed unchanged long enough: 11.0 reads a second after
    // 10.0, 31.8 is too soon after 31.0. Each settled screen is read once, so 11.5 stays silent.
    const struct {
        QByteArray signature;
        double time;
        bool read;
    } steps[] = {
        {screen(10), 10.0, false},
        {screen(10), 10.5, false},
        {screen(10), 11.0, true},
        {screen(10), 11.5, false},
        {QByteArray(), 20.0, false},
        {screen(10), 30.0, false},
        {screen(60), 31.0, false},
        {screen(60), 31.8, false},
        {screen(60), 32.0, true},
        {screen(10, 10), 32.0, false}, // another size is a change
        {screen(10, 10), 33.0, true},
    };
    for (const auto &step : steps)
        EXPECT_EQ(stabilizer.shouldRead(step.signature, step.time), step.read) << step.time;
}

TEST(ScreenStabilizer, ReadsAtTheLatestFourSecondsIntoContinuousChange)
{
    ScreenStabilizer stabilizer;
    // Signatures alternate every 0.5 s, so the screen never settles; the read is forced at 4.0 s
    // after the first sample and not repeated by 6.0.
    for (int call = 0; call <= 12; ++call) {
        const double time = call * 0.5;
        EXPECT_EQ(stabilizer.shouldRead(screen(static_cast<char>(call % 2 ? 200 : 0)), time), time == 4.0) << time;
    }
}

TEST(ScreenStabilizer, DifferenceOfExactlyTheThresholdIsNoChange)
{
    // 25 bytes: a total difference of 51 is a mean of 2.04, exactly 0.008 of 255.
    ScreenStabilizer stabilizer;
    QByteArray base(25, 0);
    EXPECT_FALSE(stabilizer.shouldRead(base, 0.0));
    EXPECT_TRUE(stabilizer.shouldRead(base, 1.0));

    QByteArray atThreshold = base;
    atThreshold[3] = 51;
    // A difference exactly at the threshold is no change, so no read becomes pending.
    EXPECT_FALSE(stabilizer.shouldRead(atThreshold, 2.0));
    EXPECT_FALSE(stabilizer.shouldRead(atThreshold, 5.0)) << "nothing pending, so no read";

    QByteArray above = base;
    above[3] = 26;
    above[7] = static_cast<char>(26); // 52 in total; compared with the last change, not the last call
    EXPECT_FALSE(stabilizer.shouldRead(above, 6.0));
    // 0.9 s after the change is quiet long enough to read.
    EXPECT_TRUE(stabilizer.shouldRead(above, 6.9));
}

TEST(ScrollFollowPolicy, FollowsOnlyNearTheEnd)
{
    ScrollFollowPolicy policy;
    EXPECT_TRUE(policy.follows());
    // The argument acts as a distance from the end: below 28 keeps following, 28 or more stops it,
    // and a negative value follows again.
    policy.userScrolled(27.9);
    EXPECT_TRUE(policy.follows());
    policy.userScrolled(28.0);
    EXPECT_FALSE(policy.follows());
    policy.userScrolled(-5);
    EXPECT_TRUE(policy.follows());
    policy.userScrolled(400);
    // resume restores following even after scrolling far away.
    policy.resume();
    EXPECT_TRUE(policy.follows());
}

TEST(TimeLabel, WritesMinutesAndSeconds)
{
    // Fractions are dropped, negatives and NaN show 00:00, and minutes are not folded into hours
    // but grow past two digits.
    const struct {
        double seconds;
        const char *label;
    } cases[] = {
        {0, "00:00"},
        {59.999, "00:59"},
        {65.9, "01:05"},
        {-3, "00:00"},
        {3725, "62:05"},
        {6000, "100:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timeLabel(c.seconds), QString::fromUtf8(c.label)) << c.seconds;
    // Infinity is only required to produce some text.
    EXPECT_FALSE(timeLabel(std::numeric_limits<double>::infinity()).isEmpty());
}

} // namespace stability_policy_test
