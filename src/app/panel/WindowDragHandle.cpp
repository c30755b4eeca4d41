/*
 * Lets a left press move the whole window: it first asks the platform window for a system move,
 * and only when that is refused or no native window exists does it track the drag itself until the
 * left button is released.
 */
#include "app/panel/WindowDragHandle.h"

#include <QMouseEvent>
#include <QWindow>

namespace brivane {

WindowDragHandle::WindowDragHandle(QWidget *parent)
    : QWidget(parent)
{
    setToolTip(QStringLiteral("Drag to move the interview window"));
    setAccessibleName(QStringLiteral("Move interview window"));
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_NoMousePropagation);
}

void WindowDragHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        m_grabOffset.reset();
        return;
    }
    // Offset in global coordinates: pressing at (130,60) with the frame at (100,50) stores
    // (30,10), and a later move to (230,160) places the window at (200,150).
    m_grabOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void WindowDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_grabOffset || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    window()->move(event->globalPosition().toPoint() - *m_grabOffset);
}

void WindowDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_grabOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace brivane
