/*
 * Measures how loud float32 audio is and makes buffers that own their samples. level reads each
 * channel in whichever layout the format declares. Interleaved audio keeps all channels in block 0
 * at a stride of the channel count, and planar audio keeps one block per channel. copy allocates a
 * buffer of the same format and frame count, then copies as many bytes per block as both buffers
 * hold.
 */
#include "app/capture/PCM.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brivane::PCM {

namespace {

// Applied to the RMS: an RMS of 0.05 gives 0.4, and any RMS of 0.125 or more reaches the cap of 1.
constexpr double levelGain = 8;

} // namespace

float level(const AudioBuffer &buffer)
{
    const AudioFormat &format = buffer.format();
    const qsizetype frames = buffer.frameLength();
    if (format.sampleFormat != AudioSampleFormat::Float32 || frames <= 0 || format.channelCount <= 0)
        return 0;
    const int channels = format.channelCount;
    // Interleaved stereo puts frame 3 of channel 1 at index 1 + 2·3 = 7 of block 0; planar puts it
    // at index 3 of block 1.
    const qsizetype stride = format.interleaved ? channels : 1;

    double loudest = 0;
    for (int channel = 0; channel < channels; ++channel) {
        const qsizetype block = format.interleaved ? 0 : channel;
        const float *data = buffer.floatData(block);
        if (data == nullptr)
            return 0;
        const qsizetype offset = format.interleaved ? channel : 0;
        const qsizetype available = buffer.blocks().at(block).size() / qsizetype(sizeof(float));
        // The last sample read is at offset + stride·(frames − 1); if that lies past the floats
        // actually stored, the whole level is 0 rather than a partial one.
        if (offset + stride * (frames - 1) >= available)
            return 0;
        double sum = 0;
        for (qsizetype frame = 0; frame < frames; ++frame) {
            const double sample = data[offset + stride * frame];
            sum += sample * sample;
        }
        // Only the largest sum of squares is kept; every channel has the same frame count, so one
        // division at the end gives the loudest channel's mean.
        loudest = std::max(loudest, sum);
    }
    // 100 frames with a loudest sum of 0.25: sqrt(0.0025) = 0.05, times 8 gives 0.4.
    return float(std::min(1.0, levelGain * std::sqrt(loudest / double(frames))));
}

std::optional<AudioBuffer> copy(const AudioBuffer &buffer)
{
    if (!buffer.format().isUsable() || buffer.frameLength() < 0)
        return std::nullopt;
    AudioBuffer result(buffer.format(), buffer.frameLength());
    const qsizetype blocks = std::min(result.blocks().size(), buffer.blocks().size());
    for (qsizetype i = 0; i < blocks; ++i) {
        const QByteArray &source = buffer.blocks().at(i);
        QByteArray &target = result.blocks()[i];
        // Blocks or bytes that only one side has are left as the new buffer was allocated.
        const qsizetype bytes = std::min(source.size(), target.size());
        if (bytes > 0)
            std::memcpy(target.data(), source.constData(), std::size_t(bytes));
    }
    return result;
}

} // namespace brivane::PCM
