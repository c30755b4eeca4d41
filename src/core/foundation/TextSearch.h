#pragma once

#include <QStringView>

namespace brivane {

// Case-insensitive containment as people read it: both texts in composed form (NFC) and
// case-folded, so "RLHF" finds "rlhf" and a decomposed "é" finds a composed one; accents
// stay significant.
[[nodiscard]] bool localizedCaseInsensitiveContains(QStringView text, QStringView needle);

} // namespace brivane
