#pragma once

#include "platform/audio/AudioBuffer.h"

#include <optional>

namespace brivane::PCM {

// Eight times the RMS of the loudest channel, capped at 1; 0 for audio that is not
// float32 or has no frames.
[[nodiscard]] float level(const AudioBuffer &buffer);

// A copy that owns its samples, so it stays valid after the source's memory is reused.
[[nodiscard]] std::optional<AudioBuffer> copy(const AudioBuffer &buffer);

} // namespace brivane::PCM
