/*
 * Converts OverlayColor to and from the strings it is stored as.
 */
#include "core/model/OverlayColor.h"

namespace brivane {

QString rawValue(OverlayColor color)
{
    switch (color) {
    case OverlayColor::white: return QStringLiteral("White");
    case OverlayColor::blue: return QStringLiteral("Ice");
    case OverlayColor::jade: return QStringLiteral("Jade");
    case OverlayColor::lavender: return QStringLiteral("Lavender");
    case OverlayColor::sand: return QStringLiteral("Sand");
    }
    return {};
}

std::optional<OverlayColor> overlayColorFromRaw(QStringView raw)
{
    // Tries each enumerator in allOverlayColors against rawValue, so matching is exact and
    // case-sensitive, and a colour left out of that array can never be parsed.
    for (OverlayColor color : allOverlayColors) {
        if (rawValue(color) == raw)
            return color;
    }
    return std::nullopt;
}

} // namespace brivane
