/*
 * Picks which shareable display to capture from the screen layout at one moment, and sizes the
 * screenshot of it. The longer side is capped at 3840 pixels, and the display's own pixel scale is
 * used when that gives fewer pixels.
 */
#include "core/capture/AutomaticCapture.h"

#include <algorithm>
#include <cmath>

namespace brivane::AutomaticCapture {

namespace {

constexpr double longestScreenshotSide = 3840;

} // namespace

std::optional<ShareableDisplay> display(
    const ShareableContent &content, std::optional<quint32> previous, const DisplayLayout &layout)
{
    const QList<quint32> listed = content.displayIds();
    std::optional<quint32> chosen;
    // Screens are tried in layout order and the first listed one whose half-open frame holds the
    // pointer wins.
    for (const CaptureDisplay &screen : layout.screens) {
        if (listed.contains(screen.id) && screen.contains(layout.pointer)) {
            chosen = screen.id;
            break;
        }
    }
    if (!chosen && previous && listed.contains(*previous))
        chosen = previous;
    if (!chosen && layout.mainDisplayId && listed.contains(*layout.mainDisplayId))
        chosen = layout.mainDisplayId;
    // Last resort: any non-empty list always yields a choice here.
    if (!chosen && !listed.isEmpty())
        chosen = listed.first();
    if (!chosen)
        return std::nullopt;
    return content.display(*chosen);
}

QSize screenshotSize(const ShareableDisplay &display)
{
    // The 1.0 floor keeps the division defined for a display of zero size.
    const double longer = std::max({display.size.width(), display.size.height(), 1.0});
    // Example: 2560×1440 at pixel scale 2 gives min(3840/2560 = 1.5, 2) = 1.5, so 3840×2160
    // instead of 5120×2880.
    const double scale = std::min(longestScreenshotSide / longer, display.pixelScale);
    // The floor of 2 holds even for a tiny or empty display.
    return QSize(std::max(2, int(std::floor(display.size.width() * scale))),
        std::max(2, int(std::floor(display.size.height() * scale))));
}

} // namespace brivane::AutomaticCapture
