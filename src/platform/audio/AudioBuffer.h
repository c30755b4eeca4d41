#pragma once

#include <QByteArray>
#include <QList>

namespace brivane {

// Sample formats with the numeric codes the input-health texts report.
enum class AudioSampleFormat {
    Float32 = 1,
    Float64 = 2,
    Int16 = 3,
    Int32 = 4,
};

[[nodiscard]] int audioSampleFormatCode(AudioSampleFormat format);
[[nodiscard]] int bytesPerSample(AudioSampleFormat format);

struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;
    AudioSampleFormat sampleFormat = AudioSampleFormat::Float32;
    // Interleaved: one data block holding all channels frame by frame; otherwise one
    // block per channel.
    bool interleaved = true;

    [[nodiscard]] bool isUsable() const { return sampleRate > 0 && channelCount > 0; }
    [[nodiscard]] int bytesPerFrame() const { return channelCount * bytesPerSample(sampleFormat); }
    bool operator==(const AudioFormat &) const = default;
};

// A block of PCM audio. The sample data is implicitly shared, so copies are cheap and
// may cross threads; `PCM::copy` makes a deep copy where ownership matters.
class AudioBuffer
{
public:
    AudioBuffer() = default;
    // Zero-filled audio of `frames` frames.
    AudioBuffer(const AudioFormat &format, qsizetype frames);
    // Takes the given blocks as they are: one block for an interleaved format, one per
    // channel otherwise, each holding at least `frames` frames.
    AudioBuffer(const AudioFormat &format, qsizetype frames, QList<QByteArray> blocks);

    [[nodiscard]] static AudioBuffer fromFloats(double sampleRate, const QList<float> &monoSamples);

    [[nodiscard]] const AudioFormat &format() const { return m_format; }
    [[nodiscard]] qsizetype frameLength() const { return m_frames; }
    [[nodiscard]] double durationSeconds() const;
    [[nodiscard]] bool isEmpty() const { return m_frames <= 0; }

    [[nodiscard]] const QList<QByteArray> &blocks() const { return m_blocks; }
    [[nodiscard]] QList<QByteArray> &blocks() { return m_blocks; }

    // Float samples of block `index`, or nullptr when the format is not float32.
    [[nodiscard]] const float *floatData(qsizetype index) const;
    [[nodiscard]] float *floatData(qsizetype index);

    // The frames averaged over the channels, as float samples in -1…1.
    [[nodiscard]] QList<float> monoSamples() const;

private:
    AudioFormat m_format;
    qsizetype m_frames = 0;
    QList<QByteArray> m_blocks;
};

} // namespace brivane
