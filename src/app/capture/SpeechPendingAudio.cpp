/*
 * Holds a bounded queue of time-stamped audio buffers; appending trims the oldest packets to fit
 * the given limit.
 */
#include "app/capture/SpeechPendingAudio.h"

namespace brivane {

bool SpeechPendingAudio::append(const AudioBuffer &buffer, double time, double limit)
{
    if (!(buffer.format().sampleRate > 0))
        return false;
    packets.append({buffer, time});
    duration += buffer.durationSeconds();
    bool dropped = false;
    // With limit 0.35, holding 0.2 s and adding 0.2 s makes 0.4 s: the older packet goes and 0.2 s
    // remain.
    while (duration > limit && packets.size() > 1) {
        duration -= packets.takeFirst().buffer.durationSeconds();
        dropped = true;
    }
    return dropped;
}

void SpeechPendingAudio::clear()
{
    packets.clear();
    duration = 0;
}

} // namespace brivane
