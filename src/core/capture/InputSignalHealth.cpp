/*
 * Updates an input's health record from connect and buffer events, and derives the stall flag and
 * the status text from time differences.
 */
#include "core/capture/InputSignalHealth.h"

namespace brivane {

void InputSignalHealth::connect(double at)
{
    connected = true;
    lastPacket = at;
    // Clearing lastSignal makes label() show "waiting for sound" until an audible buffer arrives.
    lastSignal.reset();
}

void InputSignalHealth::receive(float level, double at)
{
    connected = true;
    lastPacket = at;
    // The comparison is strict: a level of exactly 0.008 does not count as sound.
    if (level > signalLevel)
        lastSignal = at;
}

bool InputSignalHealth::packetStalled(double at) const
{
    // Example: last packet at 100 means stalled at 110.5 but not at 110, because the test is
    // strict.
    return connected && lastPacket && at - *lastPacket > stallSeconds;
}

QString InputSignalHealth::label(double at) const
{
    if (!connected)
        return QStringLiteral("Waiting for input");
    if (!lastSignal)
        return QStringLiteral("Connected · waiting for sound");
    // Example: last sound at 5 reads as quiet only after 35, not at exactly 35.
    if (at - *lastSignal > quietSeconds)
        return QStringLiteral("Connected · quiet for 30s");
    return QStringLiteral("Receiving sound");
}

} // namespace brivane
