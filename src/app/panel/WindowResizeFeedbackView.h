#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

namespace brivane {

// Laid over a frameless window's whole content: its four corners show the diagonal resize
// cursor and resize the window from there, since a frameless window has no edges the
// window manager resizes. Everywhere else it is transparent to the mouse, so clicks,
// drags and scrolls reach the content beneath.
class WindowResizeFeedbackView final : public QWidget
{
    Q_OBJECT

public:
    struct Zone {
        QRect rect;
        Qt::Edges edges;
        friend bool operator==(const Zone &, const Zone &) = default;
    };

    // Each corner is an L along its two edges: 18 × 6 along the horizontal edge and 6 × 12
    // along the vertical edge next to it.
    static constexpr int zoneLength = 18;
    static constexpr int zoneDepth = 6;

    explicit WindowResizeFeedbackView(QWidget *parent = nullptr);

    // The eight rectangles for a view of `size`: top left, top right, bottom left, bottom
    // right, each as its horizontal then its vertical part.
    [[nodiscard]] static QList<Zone> zones(QSize size);
    // The corner at `point` of a view of `size`, if any.
    [[nodiscard]] static std::optional<Qt::Edges> cornerAt(QSize size, QPoint point);
    [[nodiscard]] static Qt::CursorShape cursorFor(Qt::Edges corner);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateZones();

    // A resize of our own where the window manager offers none: the corner held, the
    // pointer and the window's geometry at the press.
    struct Resize {
        Qt::Edges corner;
        QPoint pressed;
        QRect geometry;
    };
    std::optional<Resize> m_resize;
};

} // namespace brivane
