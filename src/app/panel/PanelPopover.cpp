/*
 * Makes a Qt::Popup frame with the light glass palette that emits closed whenever it hides, for
 * any reason, and keeps a guarded pointer to its anchor.
 */
#include "app/panel/PanelPopover.h"

#include "app/look/GlassContainer.h"

#include <QMouseEvent>

namespace brivane {

PanelPopover::PanelPopover(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    setPalette(GlassContainer::lightPalette());
    setAutoFillBackground(true);
}

void PanelPopover::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    // A press outside the popup that lands on the visible anchor sets WA_NoMouseReplay, so the
    // press that closes the popup is not replayed to the anchor to open it again.
    if (!rect().contains(event->position().toPoint()) && m_anchor && m_anchor->isVisible()
        && m_anchor->rect().contains(m_anchor->mapFromGlobal(global)))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(event);
}

void PanelPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

} // namespace brivane
