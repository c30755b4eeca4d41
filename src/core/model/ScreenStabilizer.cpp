#include "core/model/ScreenStabilizer.h"

#include <cstdint>
#include <cstdlib>

namespace brivane {

namespace {

// A mean absolute difference of more than 0.008 of the full 0…255 range is a change:
// sum / n / 255 > 0.008  ⇔  sum * 25 > n * 51, kept in integers so exactly 0.008 is not.
constexpr std::uint64_t thresholdNumerator = 51;
constexpr std::uint64_t thresholdDenominator = 25;

} // namespace

bool ScreenStabilizer::differsFromLast(const QByteArray &signature) const
{
    if (signature.size() != m_last.size())
        return true;
    std::uint64_t sum = 0;
    for (qsizetype i = 0; i < signature.size(); ++i)
        sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<quint8>(signature[i]))
                                                   - static_cast<int>(static_cast<quint8>(m_last[i]))));
    return sum * thresholdDenominator > static_cast<std::uint64_t>(signature.size()) * thresholdNumerator;
}

bool ScreenStabilizer::shouldRead(const QByteArray &signature, double timeSeconds)
{
    if (signature.isEmpty())
        return false;
    if (differsFromLast(signature)) {
        if (!m_pendingSince)
            m_pendingSince = timeSeconds;
        m_lastChange = timeSeconds;
        m_last = signature;
    }
    if (!m_pendingSince)
        return false;
    if (timeSeconds - m_lastChange >= quietSeconds || timeSeconds - *m_pendingSince >= longestWaitSeconds) {
        m_pendingSince.reset();
        return true;
    }
    return false;
}

} // namespace brivane
