#pragma once

#include "platform/audio/SystemAudioSource.h"

namespace brivane {

// System audio from the PulseAudio monitor source of the default output: 48 kHz mono
// float32 in blocks of about 20 ms, read on the PulseAudio client's own thread.
class PulseSystemAudioSource final : public SystemAudioSource
{
public:
    // An empty server address means the user's default server; tests pass theirs.
    explicit PulseSystemAudioSource(QString serverAddress = {});

    [[nodiscard]] std::expected<std::shared_ptr<SystemAudioStream>, SystemAudioError>
    createStream(SystemAudioCallbacks callbacks) override;

    // Latency asked of the server: small, or the first second of speech is lost.
    static constexpr int fragmentMs = 20;

private:
    QString m_serverAddress;
};

} // namespace brivane
