#pragma once

#include "platform/audio/AudioBuffer.h"

#include <QString>

#include <expected>
#include <functional>
#include <memory>

namespace brivane {

struct MicrophoneError {
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const MicrophoneError &) const = default;
};

// The audio input of one microphone start. Every call, and the delivery of tapped
// blocks, happens on the one thread that created the engine (the microphone's worker),
// which must run an event loop.
class MicrophoneEngine
{
public:
    virtual ~MicrophoneEngine() = default;

    // The device's format and the format tapped blocks will have; a sample rate of 0 or
    // no channels means there is no usable input.
    [[nodiscard]] virtual AudioFormat inputFormat() = 0;
    [[nodiscard]] virtual AudioFormat outputFormat() = 0;

    // Delivers the input in blocks of `frames` frames of `format` to `block`.
    virtual void installTap(qsizetype frames, const AudioFormat &format,
                            std::function<void(const AudioBuffer &)> block)
        = 0;
    virtual void removeTap() = 0;

    [[nodiscard]] virtual std::expected<void, MicrophoneError> start() = 0;
    virtual void stop() = 0;
};

class MicrophoneSource
{
public:
    virtual ~MicrophoneSource() = default;

    // Called on the thread that will use the engine.
    [[nodiscard]] virtual std::unique_ptr<MicrophoneEngine> createEngine() = 0;
};

} // namespace brivane
