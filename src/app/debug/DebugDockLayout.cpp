/*
 * Computes frames for the panel and the debug window by trying four placements in turn and
 * returning the first that fits the screen's available area.
 */
#include "app/debug/DebugDockLayout.h"

#include <algorithm>

namespace brivane {

DebugDockLayout::Frames DebugDockLayout::frames(
    const QRect &parent, int debugWidth, const QRect &screen, const QSize &parentMinimum)
{
    Q_UNUSED(parentMinimum);
    // QRect::right() is the last pixel inside; edges here are exclusive, as x + width.
    const int parentLeft = parent.x();
    const int parentRight = parent.x() + parent.width();
    const int screenLeft = screen.x();
    const int screenRight = screen.x() + screen.width();

    // The debug width is at least minimumWidth and at most the screen's free width, itself floored
    // at minimumWidth: debugWidth 500, screen 1440, panel 1000 gives 440.
    const int width
        = std::max(minimumWidth, std::min(debugWidth, std::max(minimumWidth, screen.width() - parent.width())));
    const auto debugAt = [&](int x) { return QRect(x, parent.y(), width, parent.height()); };

    if (parentRight + width <= screenRight)
        return {parent, debugAt(parentRight)};
    if (screenLeft <= parentLeft - width)
        return {parent, debugAt(parentLeft - width)};
    if (parent.width() + width <= screen.width()) {
        // Shifts the panel left just far enough that the debug window ends at the screen's right
        // edge, stopping at the screen's left edge.
        const int x = std::max(screenLeft, screenRight - parent.width() - width);
        return {QRect(x, parent.y(), parent.width(), parent.height()), debugAt(x + parent.width())};
    }
    return {parent, debugAt(std::max(screenLeft, screenRight - width))};
}

} // namespace brivane
