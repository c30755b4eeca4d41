#pragma once

#include "platform/audio/AudioBuffer.h"

#include <deque>
#include <limits>

namespace brivane {

// Tells where nothing is said in a stream of audio buffers, by level against the stream's
// recent noise floor: a buffer is quiet when its level is at most twice (6 dB over) the
// lowest level of the last ten seconds before it, or below what the speech channel takes for
// no sound at all. Judged on the mono mix, as the recogniser hears it. Buffers come in
// stream order.
class QuietDetector
{
public:
    [[nodiscard]] bool isQuiet(const AudioBuffer &buffer);

    // The channel's "no sound" level (0.003 as eight times the RMS) as an RMS.
    static constexpr double silentRms = 0.003 / 8;
    static constexpr double floorMargin = 2;
    static constexpr std::size_t floorWindowSeconds = 10;

private:
    static constexpr double none = std::numeric_limits<double>::infinity();

    std::deque<double> m_secondFloors; // the lowest RMS of each past second, oldest first
    double m_currentFloor = none; // of the second being filled
    double m_currentSeconds = 0;
};

} // namespace brivane
