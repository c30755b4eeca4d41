#pragma once

#include <QRect>
#include <QSize>

namespace brivane {

// Where the debug window goes beside the interview panel: on its right when there is room,
// else on its left, else the panel moves left so that both fit, else the debug window lies
// over the panel at the right edge of the screen. A pure function of rectangles (screen
// coordinates, y down); the panel is moved, never resized.
class DebugDockLayout
{
public:
    static constexpr int minimumWidth = 360;

    struct Frames {
        QRect parent;
        QRect debug;

        bool operator==(const Frames &) const = default;
    };

    // `parentMinimum` does not change the result: the panel keeps its size.
    [[nodiscard]] static Frames frames(
        const QRect &parent, int debugWidth, const QRect &screen, const QSize &parentMinimum);
};

} // namespace brivane
