/*
 * Chooses the audio display: none for an empty list, the current one while it is still listed,
 * otherwise the first in list order.
 */
#include "core/capture/AutomaticCapturePolicy.h"

namespace brivane::AutomaticCapturePolicy {

std::optional<quint32> audioDisplay(const QList<quint32> &available, std::optional<quint32> current)
{
    if (available.isEmpty())
        return std::nullopt;
    if (current && available.contains(*current))
        return current;
    return available.first();
}

} // namespace brivane::AutomaticCapturePolicy
