#pragma once

#include <QString>

namespace brivane {

// Text for a button, menu item or tab that is shown as written: Qt reads "&" there as the
// marker of a keyboard shortcut, so outside text ("R&D") doubles it.
[[nodiscard]] QString literalMnemonic(const QString &text);

} // namespace brivane
