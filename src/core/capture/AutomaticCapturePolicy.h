#pragma once

#include <QList>

#include <optional>

namespace brivane::AutomaticCapturePolicy {

// The display whose audio is captured: the current one while it is still available,
// else the first available one; none without displays.
[[nodiscard]] std::optional<quint32> audioDisplay(const QList<quint32> &available, std::optional<quint32> current);

} // namespace brivane::AutomaticCapturePolicy
