#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brivane {

// Float samples (-1…1, clipped beyond) as the 16-bit integers the decoder reads.
[[nodiscard]] inline std::vector<std::int16_t> toPcm16(const float *samples, std::size_t count)
{
    std::vector<std::int16_t> pcm(count);
    for (std::size_t i = 0; i < count; ++i)
        pcm[i] = std::int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return pcm;
}

} // namespace brivane
