/*
 * Renders doubles as text without locale rules; shortestDoubleText keeps the shortest round-trip
 * digits and marks integral values with ".0".
 */
#include "core/foundation/NumberText.h"

#include <charconv>
#include <cmath>

namespace brivane {

QString fixedText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString shortestDoubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    const double magnitude = std::fabs(value);
    // Integral values below 1e16 are written without an exponent: 3.0 gives "3" plus ".0", and
    // -0.0 gives "-0.0".
    if (value == std::trunc(value) && magnitude < 1e16) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
        return QString::fromLatin1(buffer, result.ptr - buffer) + QStringLiteral(".0");
    }
    char buffer[64];
    std::to_chars_result result{};
    // Other values use exponent form outside [1e-4, 1e16): 1e-5 gives "1e-05".
    if (magnitude >= 1e-4 && magnitude < 1e16)
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace brivane
