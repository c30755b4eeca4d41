/*
 * Holds PCM audio as a list of byte blocks: one block for an interleaved format, or one block per
 * channel otherwise, each sized from the frame count, the sample width and the channels it
 * carries. The constructors either allocate zeroed blocks or adopt given ones. floatData gives
 * typed access only for float32. monoSamples first checks that the blocks are long enough, then
 * converts any of the four sample formats to float and averages the channels of each frame.
 */
#include "platform/audio/AudioBuffer.h"

#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace brivane {

int audioSampleFormatCode(AudioSampleFormat format) { return static_cast<int>(format); }

int bytesPerSample(AudioSampleFormat format)
{
    switch (format) {
    case AudioSampleFormat::Float32:
    case AudioSampleFormat::Int32:
        return 4;
    case AudioSampleFormat::Float64:
        return 8;
    case AudioSampleFormat::Int16:
        return 2;
    }
    // Reached only for a value outside the enum's cases, which is then treated as four bytes wide.
    return 4;
}

AudioBuffer::AudioBuffer(const AudioFormat &format, qsizetype frames)
    : m_format(format)
    , m_frames(qMax<qsizetype>(frames, 0))
{
    // For example, 100 frames of interleaved stereo Int16 give one block of 100*2*2 = 400 bytes,
    // while the same audio non-interleaved gives two blocks of 200 bytes each.
    const qsizetype blockCount = format.interleaved ? 1 : format.channelCount;
    const qsizetype blockBytes
        = m_frames * bytesPerSample(format.sampleFormat) * (format.interleaved ? format.channelCount : 1);
    for (qsizetype i = 0; i < blockCount; ++i)
        m_blocks.append(QByteArray(blockBytes, '\0'));
}

// The blocks are adopted without any size check, so monoSamples verifies their lengths before it
// reads them.
AudioBuffer::AudioBuffer(const AudioFormat &format, qsizetype frames, QList<QByteArray> blocks)
    : m_format(format)
    , m_frames(qMax<qsizetype>(frames, 0))
    , m_blocks(std::move(blocks))
{
}

AudioBuffer AudioBuffer::fromFloats(double sampleRate, const QList<float> &monoSamples)
{
    // Builds mono, interleaved float32 audio, so the samples go into block 0 as size*4 bytes.
    AudioBuffer buffer({sampleRate, 1, AudioSampleFormat::Float32, true}, monoSamples.size());
    if (!monoSamples.isEmpty())
        std::memcpy(buffer.floatData(0), monoSamples.constData(), monoSamples.size() * sizeof(float));
    return buffer;
}

double AudioBuffer::durationSeconds() const
{
    return m_format.sampleRate > 0 ? double(m_frames) / m_format.sampleRate : 0.0;
}

const float *AudioBuffer::floatData(qsizetype index) const
{
    // Returns nullptr for any non-float32 format or an out-of-range index, so callers must check
    // the result.
    if (m_format.sampleFormat != AudioSampleFormat::Float32 || index < 0 || index >= m_blocks.size())
        return nullptr;
    return reinterpret_cast<const float *>(m_blocks.at(index).constData());
}

float *AudioBuffer::floatData(qsizetype index)
{
    if (m_format.sampleFormat != AudioSampleFormat::Float32 || index < 0 || index >= m_blocks.size())
        return nullptr;
    return reinterpret_cast<float *>(m_blocks[index].data());
}

namespace {

template<typename T>
float sampleAt(const QByteArray &block, qsizetype index)
{
    T value;
    // memcpy reads the value without assuming the byte array's storage is aligned for T.
    std::memcpy(&value, block.constData() + index * qsizetype(sizeof(T)), sizeof(T));
    if constexpr (std::is_floating_point_v<T>)
        return float(value);
    else
        return float(double(value) / (double(std::numeric_limits<T>::max()) + 1.0));
}

float sample(const AudioBuffer &buffer, qsizetype block, qsizetype index)
{
    const QByteArray &bytes = buffer.blocks().at(block);
    switch (buffer.format().sampleFormat) {
    case AudioSampleFormat::Float32:
        return sampleAt<float>(bytes, index);
    case AudioSampleFormat::Float64:
        return sampleAt<double>(bytes, index);
    case AudioSampleFormat::Int16:
        return sampleAt<qint16>(bytes, index);
    case AudioSampleFormat::Int32:
        return sampleAt<qint32>(bytes, index);
    }
    return 0;
}

} // namespace

QList<float> AudioBuffer::monoSamples() const
{
    const int channels = m_format.channelCount;
    if (channels <= 0 || m_frames <= 0)
        return {};
    // Interleaved audio needs only block 0; planar audio needs one block per channel.
    const qsizetype needed = m_format.interleaved ? 1 : channels;
    if (m_blocks.size() < needed)
        return {};
    const qsizetype perBlock = m_format.interleaved ? m_frames * channels : m_frames;
    const qsizetype sampleBytes = bytesPerSample(m_format.sampleFormat);
    for (qsizetype b = 0; b < needed; ++b) {
        // Any short block makes the method return an empty list instead of reading past the
        // block's end.
        if (m_blocks.at(b).size() < perBlock * sampleBytes)
            return {};
    }

    QList<float> mono(m_frames, 0.0f);
    for (qsizetype frame = 0; frame < m_frames; ++frame) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            // In interleaved data, channel c of a frame sits at frame*channels+c. For example, the
            // second channel of frame 3 in stereo is at index 7.
            sum += m_format.interleaved ? sample(*this, 0, frame * channels + c) : sample(*this, c, frame);
        }
        // Plain mean over the channels: stereo samples of 0.5 and -0.5 give 0.
        mono[frame] = sum / float(channels);
    }
    return mono;
}

} // namespace brivane
