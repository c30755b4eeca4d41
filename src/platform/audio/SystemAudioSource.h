#pragma once

#include "platform/audio/AudioBuffer.h"

#include <QCoroTask>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

namespace brivane {

// An error of the system-audio stream, with the platform's numeric code.
struct SystemAudioError {
    // The stream was not running when it was asked to stop.
    static constexpr int notRunningCode = -3808;
    // Capture was refused by the user or the system.
    static constexpr int declinedCode = -3801;

    int code = 0;
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const SystemAudioError &) const = default;
};

// Callbacks of one stream. Both run on the stream's own capture thread, never on the
// GUI thread, so they must only hand their argument over.
struct SystemAudioCallbacks {
    // Each captured block: 48 kHz mono float32.
    std::function<void(const AudioBuffer &)> onAudio;
    // The stream stopped by itself (the sound server went away, the source vanished).
    std::function<void(const SystemAudioError &)> onStopped;
};

// One capture stream of the audio that other programs play.
class SystemAudioStream
{
public:
    virtual ~SystemAudioStream() = default;

    // Both operations may be abandoned by their caller while pending; the stream stays
    // usable and finishes them on its own.
    [[nodiscard]] virtual QCoro::Task<std::expected<void, SystemAudioError>> startCapture() = 0;
    // Fails with `notRunningCode` when the stream is not running.
    [[nodiscard]] virtual QCoro::Task<std::expected<void, SystemAudioError>> stopCapture() = 0;
};

class SystemAudioSource
{
public:
    static constexpr double sampleRate = 48000;
    static constexpr int channelCount = 1;

    virtual ~SystemAudioSource() = default;

    // A new stream that delivers to `callbacks` once started.
    [[nodiscard]] virtual std::expected<std::shared_ptr<SystemAudioStream>, SystemAudioError>
    createStream(SystemAudioCallbacks callbacks) = 0;
};

} // namespace brivane
