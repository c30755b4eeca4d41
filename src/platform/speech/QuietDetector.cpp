/*
 * Judges each buffer by its RMS against the lowest RMS seen before it, then folds that RMS into
 * per-second minimums kept for the last ten seconds.
 */
#include "platform/speech/QuietDetector.h"

#include <algorithm>
#include <cmath>

namespace brivane {

bool QuietDetector::isQuiet(const AudioBuffer &buffer)
{
    const QList<float> samples = buffer.monoSamples();
    const double seconds = buffer.durationSeconds();
    // Empty or zero-length buffers are never quiet and leave the floor as it was.
    if (samples.isEmpty() || !(seconds > 0))
        return false;
    double sum = 0;
    for (const float sample : samples)
        sum += double(sample) * double(sample);
    const double rms = std::sqrt(sum / double(samples.size()));

    // The floor of what came before: a buffer is never judged against itself.
    double floor = m_currentFloor;
    for (const double past : m_secondFloors)
        floor = std::min(floor, past);
    const bool quiet = rms <= silentRms || (floor != none && rms <= floorMargin * floor);

    m_currentFloor = std::min(m_currentFloor, rms);
    m_currentSeconds += seconds;
    // A second closes once its buffers add up to at least one second, so long buffers make longer
    // ones.
    if (m_currentSeconds >= 1) {
        m_secondFloors.push_back(m_currentFloor);
        if (m_secondFloors.size() > floorWindowSeconds)
            m_secondFloors.pop_front();
        m_currentFloor = none;
        m_currentSeconds = 0;
    }
    return quiet;
}

} // namespace brivane
