#pragma once

#include "platform/audio/MicrophoneSource.h"

#include <QStringList>

#include <mutex>
#include <optional>

namespace brivane {

// A scripted microphone. Engines record what was done to them; the test delivers blocks
// to the installed tap from any thread.
class FakeMicrophoneSource final : public MicrophoneSource
{
public:
    std::unique_ptr<MicrophoneEngine> createEngine() override;

    // Script for every engine created from now on.
    AudioFormat inputFormat{48000, 1, AudioSampleFormat::Float32, true};
    AudioFormat outputFormat{48000, 1, AudioSampleFormat::Float32, true};
    std::optional<MicrophoneError> startFailure;
    // Called on the engine's thread right after each event is recorded, inside the call
    // that caused it: a test can block there or change the script.
    std::function<void(const QString &event)> onEvent;

    // Calls the tap of the newest engine, if one is installed; false when none is.
    bool deliver(const AudioBuffer &buffer);

    // "create", "inputFormat", "outputFormat", "installTap <frames>", "start", "stop",
    // "removeTap", "destroy", in order.
    [[nodiscard]] QStringList events() const;
    [[nodiscard]] bool tapInstalled() const;
    [[nodiscard]] bool running() const;

private:
    friend class FakeMicrophoneEngine;
    void record(const QString &event);

    mutable std::mutex m_mutex;
    QStringList m_events;
    std::function<void(const AudioBuffer &)> m_tap;
    bool m_running = false;
};

} // namespace brivane
