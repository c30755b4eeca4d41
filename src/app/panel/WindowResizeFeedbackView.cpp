/*
 * Draws nothing and masks itself to eight small rectangles, an L at each corner, so it takes mouse
 * input only there. Hovering a zone sets the diagonal cursor. A left press there first asks the
 * platform window for a system resize; otherwise it records the corner, the pointer and the
 * geometry, and later moves resize from these until release.
 */
#include "app/panel/WindowResizeFeedbackView.h"

#include <QMouseEvent>
#include <QRegion>
#include <QWindow>

#include <algorithm>

namespace brivane {

WindowResizeFeedbackView::WindowResizeFeedbackView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoMousePropagation);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The mask is set here for the initial size and again on each resize, since the corner
    // rectangles move with the width and height.
    updateZones();
}

QList<WindowResizeFeedbackView::Zone> WindowResizeFeedbackView::zones(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    // Vertical parts start below or end above their horizontal part, so the two never overlap: at
    // 400 × 300, top right is (382,0,18,6) plus (394,6,6,12).
    const int along = zoneLength - zoneDepth;
    const Qt::Edges topLeft = Qt::TopEdge | Qt::LeftEdge;
    const Qt::Edges topRight = Qt::TopEdge | Qt::RightEdge;
    const Qt::Edges bottomLeft = Qt::BottomEdge | Qt::LeftEdge;
    const Qt::Edges bottomRight = Qt::BottomEdge | Qt::RightEdge;
    return {
        {QRect(0, 0, zoneLength, zoneDepth), topLeft},
        {QRect(0, zoneDepth, zoneDepth, along), topLeft},
        {QRect(w - zoneLength, 0, zoneLength, zoneDepth), topRight},
        {QRect(w - zoneDepth, zoneDepth, zoneDepth, along), topRight},
        {QRect(0, h - zoneDepth, zoneLength, zoneDepth), bottomLeft},
        {QRect(0, h - zoneLength, zoneDepth, along), bottomLeft},
        {QRect(w - zoneLength, h - zoneDepth, zoneLength, zoneDepth), bottomRight},
        {QRect(w - zoneDepth, h - zoneLength, zoneDepth, along), bottomRight},
    };
}

std::optional<Qt::Edges> WindowResizeFeedbackView::cornerAt(QSize size, QPoint point)
{
    for (const Zone &zone : zones(size)) {
        if (zone.rect.contains(point))
            return zone.edges;
    }
    return std::nullopt;
}

Qt::CursorShape WindowResizeFeedbackView::cursorFor(Qt::Edges corner)
{
    // Any edge set other than top-left or bottom-right, including a single edge, gets the rising
    // diagonal.
    const bool falling = corner == (Qt::TopEdge | Qt::LeftEdge) || corner == (Qt::BottomEdge | Qt::RightEdge);
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

void WindowResizeFeedbackView::updateZones()
{
    // The mask makes the rest of the view transparent to the mouse.
    QRegion region;
    for (const Zone &zone : zones(size()))
        region += zone.rect;
    setMask(region);
}

void WindowResizeFeedbackView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateZones();
}

void WindowResizeFeedbackView::mousePressEvent(QMouseEvent *event)
{
    // A press outside every zone, or with a button other than the left, is ignored.
    const auto corner = cornerAt(size(), event->position().toPoint());
    if (event->button() != Qt::LeftButton || !corner) {
        event->ignore();
        return;
    }
    event->accept();
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemResize(*corner)) {
        m_resize.reset();
        return;
    }
    // Without a system resize, the press state is kept so that each move recomputes from the
    // press-time geometry instead of adding up deltas.
    m_resize = Resize {*corner, event->globalPosition().toPoint(), window()->geometry()};
}

void WindowResizeFeedbackView::mouseMoveEvent(QMouseEvent *event)
{
    // Without our own resize in progress, moves only update the hover cursor and are ignored.
    if (!m_resize || !(event->buttons() & Qt::LeftButton)) {
        const auto corner = cornerAt(size(), event->position().toPoint());
        if (corner)
            setCursor(cursorFor(*corner));
        else
            unsetCursor();
        event->ignore();
        return;
    }
    event->accept();
    const QPoint delta = event->globalPosition().toPoint() - m_resize->pressed;
    QWidget *top = window();
    const QSize minimum = top->minimumSize();
    QRect geometry = m_resize->geometry;
    // Each moved edge is clamped to keep the minimum size: with left 100, right 499 and minimum
    // width 200, a delta.x of 300 puts left at min(400, 300) = 300, leaving width 200.
    if (m_resize->corner & Qt::LeftEdge)
        geometry.setLeft(std::min(geometry.left() + delta.x(), geometry.right() - minimum.width() + 1));
    if (m_resize->corner & Qt::RightEdge)
        geometry.setRight(std::max(geometry.right() + delta.x(), geometry.left() + minimum.width() - 1));
    if (m_resize->corner & Qt::TopEdge)
        geometry.setTop(std::min(geometry.top() + delta.y(), geometry.bottom() - minimum.height() + 1));
    if (m_resize->corner & Qt::BottomEdge)
        geometry.setBottom(std::max(geometry.bottom() + delta.y(), geometry.top() + minimum.height() - 1));
    top->setGeometry(geometry);
}

void WindowResizeFeedbackView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release that ends our own resize is accepted.
    if (event->button() == Qt::LeftButton && m_resize) {
        m_resize.reset();
        event->accept();
        return;
    }
    event->ignore();
}

void WindowResizeFeedbackView::leaveEvent(QEvent *event)
{
    // Leaving drops the diagonal cursor that hovering set, since the mask keeps moves outside the
    // zones from arriving here to clear it.
    unsetCursor();
    QWidget::leaveEvent(event);
}

} // namespace brivane
