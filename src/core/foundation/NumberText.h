#pragma once

#include <QString>

namespace brivane {

// Fixed decimals, locale-free ("%.2f").
[[nodiscard]] QString fixedText(double value, int decimals);
// Shortest round-trip text with ".0" on integral values (1.0 → "1.0", 0.25 → "0.25",
// 1e16 → "1e+16"), as the stored and hashed texts expect.
[[nodiscard]] QString shortestDoubleText(double value);

} // namespace brivane
