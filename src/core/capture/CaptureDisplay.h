#pragma once

#include <QRectF>

namespace brivane {

// One physical screen as the window system reports it: its number and its frame in
// global desktop coordinates (logical pixels, y down). Frames are half-open: a point on
// the right or bottom edge belongs to the neighbouring screen.
struct CaptureDisplay {
    quint32 id = 0;
    QRectF frame;

    [[nodiscard]] bool contains(QPointF point) const
    {
        return point.x() >= frame.left() && point.x() < frame.left() + frame.width() && point.y() >= frame.top()
            && point.y() < frame.top() + frame.height();
    }

    bool operator==(const CaptureDisplay &) const = default;
};

} // namespace brivane
