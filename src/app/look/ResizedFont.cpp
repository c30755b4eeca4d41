/*
 * Adds `delta` in the font's own unit: pixel sizes are rounded, and neither unit goes below one.
 */
#include "app/look/ResizedFont.h"

#include <algorithm>
#include <cmath>

namespace brivane {

QFont resizedFont(QFont font, double delta)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() + delta))));
    else
        font.setPointSizeF(std::max(1.0, font.pointSizeF() + delta));
    return font;
}

} // namespace brivane
