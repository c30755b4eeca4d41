#pragma once

#include "platform/audio/MicrophoneSource.h"

namespace brivane {

// The default audio input through Qt Multimedia, read as float32.
class QtMicrophoneSource final : public MicrophoneSource
{
public:
    [[nodiscard]] std::unique_ptr<MicrophoneEngine> createEngine() override;
};

} // namespace brivane
