/*
 * Tests InputSignalHealth. This plain state tracks whether an input is connected, when its last
 * packet came and when a packet last carried sound, and it derives a status label and a stall
 * check for a given time.
 */
#include "core/capture/InputSignalHealth.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(InputSignalHealthTest, SignalThresholdAndReconnect)
{
    InputSignalHealth health;
    EXPECT_EQ(health.label(0), QStringLiteral("Waiting for input"));

    // Level 0.008 counts as a packet but not as sound, while 0.0081 below does, so the sound
    // threshold lies between the two.
    health.receive(0.008f, 5);
    EXPECT_TRUE(health.connected);
    EXPECT_EQ(health.lastPacket, 5.0);
    EXPECT_EQ(health.lastSignal, std::nullopt);
    EXPECT_EQ(health.label(5), QStringLiteral("Connected · waiting for sound"));

    health.receive(0.0081f, 6);
    EXPECT_EQ(health.lastPacket, 6.0);
    EXPECT_EQ(health.lastSignal, 6.0);
    EXPECT_EQ(health.label(36), QStringLiteral("Receiving sound"));
    // Sound last heard at 6 still reads as receiving at 36, 30 s later. At 36.5 the label turns to
    // quiet, showing whole seconds.
    EXPECT_EQ(health.label(36.5), QStringLiteral("Connected · quiet for 30s"));

    health.connect(40);
    EXPECT_EQ(health.lastPacket, 40.0);
    EXPECT_EQ(health.lastSignal, std::nullopt);
    EXPECT_EQ(health.label(41), QStringLiteral("Connected · waiting for sound"));

    health.disconnect();
    EXPECT_EQ(health, InputSignalHealth {});
}

TEST(InputSignalHealthTest, StallsOnlyWhenConnectedAndSilentForMoreThanTenSeconds)
{
    InputSignalHealth health;
    EXPECT_FALSE(health.packetStalled(100));
    health.connect(5);
    EXPECT_FALSE(health.packetStalled(15));
    // Connected at 5, the input is not stalled at exactly 15 but is at 15.01, so the limit is
    // strictly more than ten seconds.
    EXPECT_TRUE(health.packetStalled(15.01));
    health.disconnect();
    EXPECT_FALSE(health.packetStalled(1000));
}
