/*
 * Captures the default audio input through Qt Multimedia and hands it to a single tap callback in
 * blocks of a fixed frame count. installTap must come before start, because start opens the device
 * in the tap's sample rate and channel count and refuses a format that is not usable. Bytes from
 * the device gather in a pending buffer and are cut into whole blocks, and any remainder waits for
 * the next read.
 */
#include "platform/audio/QtMicrophoneSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

namespace brivane {

namespace {

class QtMicrophoneEngine final : public MicrophoneEngine
{
public:
    // The device is chosen once, here. A later change of the default input is not followed.
    QtMicrophoneEngine()
        : m_device(QMediaDevices::defaultAudioInput())
    {
    }

    ~QtMicrophoneEngine() override { stop(); }

    AudioFormat inputFormat() override
    {
        if (m_device.isNull())
            return {};
        const QAudioFormat preferred = m_device.preferredFormat();
        // Rate and channels follow the device, but the sample format is always Float32, matching
        // what start asks the device for.
        return {double(preferred.sampleRate()), preferred.channelCount(), AudioSampleFormat::Float32, true};
    }

    AudioFormat outputFormat() override { return inputFormat(); }

    void installTap(qsizetype frames, const AudioFormat &format,
                    std::function<void(const AudioBuffer &)> block) override
    {
        m_tapFrames = frames;
        m_tapFormat = format;
        m_tap = std::move(block);
        // Leftover bytes were cut for the previous frame count and format, so they are dropped.
        m_pending.clear();
    }

    void removeTap() override
    {
        m_tap = nullptr;
        m_pending.clear();
    }

    std::expected<void, MicrophoneError> start() override
    {
        if (m_device.isNull() || !m_tapFormat.isUsable())
            return std::unexpected(MicrophoneError{QStringLiteral("Microphone could not start: no input device.")});
        QAudioFormat format;
        format.setSampleRate(int(m_tapFormat.sampleRate));
        format.setChannelCount(m_tapFormat.channelCount);
        format.setSampleFormat(QAudioFormat::Float);
        m_source = std::make_unique<QAudioSource>(m_device, format);
        m_io = m_source->start();
        if (m_io == nullptr || m_source->error() != QAudio::NoError) {
            const int code = int(m_source->error());
            m_source.reset();
            m_io = nullptr;
            return std::unexpected(MicrophoneError{QStringLiteral("Microphone could not start (%1).").arg(code)});
        }
        // Using m_context as the receiver lets stop disconnect exactly this connection and no
        // other.
        QObject::connect(m_io, &QIODevice::readyRead, &m_context, [this] { readAvailable(); });
        return {};
    }

    void stop() override
    {
        if (m_io != nullptr)
            QObject::disconnect(m_io, nullptr, &m_context, nullptr);
        if (m_source)
            m_source->stop();
        m_source.reset();
        m_io = nullptr;
        m_pending.clear();
    }

private:
    void readAvailable()
    {
        if (m_io == nullptr)
            return;
        m_pending.append(m_io->readAll());
        // Example: 960 frames of 4 bytes each give 1920-byte blocks, so 5000 pending bytes yield
        // two blocks and leave 1160 for the next read. With zero frames nothing is emitted.
        const qsizetype blockBytes = m_tapFrames * m_tapFormat.bytesPerFrame();
        if (blockBytes <= 0)
            return;
        while (m_pending.size() >= blockBytes) {
            QByteArray block = m_pending.left(blockBytes);
            m_pending.remove(0, blockBytes);
            // If the tap was removed while running, bytes are still drained and cut, but the
            // blocks are dropped.
            if (m_tap)
                m_tap(AudioBuffer(m_tapFormat, m_tapFrames, {block}));
        }
    }

    QAudioDevice m_device;
    QObject m_context;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
    qsizetype m_tapFrames = 0;
    AudioFormat m_tapFormat;
    std::function<void(const AudioBuffer &)> m_tap;
    QByteArray m_pending;
};

} // namespace

std::unique_ptr<MicrophoneEngine> QtMicrophoneSource::createEngine()
{
    return std::make_unique<QtMicrophoneEngine>();
}

} // namespace brivane
