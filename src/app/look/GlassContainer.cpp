/*
 * A rounded container whose content fills it and whose mask clips to the rounded shape.
 * resizeEvent and showEvent both call updateShape, which keeps the overlay at full size, masks the
 * container and, when the window has no translucency, masks the window too.
 */
#include "app/look/GlassContainer.h"

#include "app/look/InterviewGlass.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace brivane {

GlassContainer::GlassContainer(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    // The container paints no background of its own.
    setAutoFillBackground(false);
    setPalette(lightPalette());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A null content leaves the container empty.
    if (content)
        layout->addWidget(content);
}

QPalette GlassContainer::lightPalette()
{
    QPalette palette;
    const QColor ink = InterviewGlass::ink();
    palette.setColor(QPalette::Window, QColor(246, 248, 250));
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(240, 244, 247));
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, QColor(240, 243, 246));
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::PlaceholderText, InterviewGlass::secondaryInk());
    palette.setColor(QPalette::Highlight, QColor(22, 139, 112));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(227, 232, 236));
    palette.setColor(QPalette::Mid, QColor(184, 194, 202));
    palette.setColor(QPalette::Dark, QColor(120, 134, 146));
    palette.setColor(QPalette::Shadow, QColor(60, 70, 80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, InterviewGlass::secondaryInk());
    palette.setColor(QPalette::Disabled, QPalette::Text, InterviewGlass::secondaryInk());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, InterviewGlass::secondaryInk());
    return palette;
}

void GlassContainer::setOverlay(QWidget *overlay)
{
    // The QPointer is null once the previous overlay has been destroyed elsewhere, and deleting
    // null does nothing.
    delete m_overlay.data();
    m_overlay = overlay;
    if (!overlay)
        return;
    // Reparented before sizing and raised so it stacks above the content.
    overlay->setParent(this);
    overlay->setGeometry(rect());
    overlay->raise();
    overlay->show();
}

QRegion GlassContainer::roundedRegion() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), InterviewGlass::cornerRadius, InterviewGlass::cornerRadius);
    // The fill polygon is cut to whole pixels, so the mask's curved edges are stepped rather than
    // smooth.
    return QRegion(path.toFillPolygon().toPolygon());
}

void GlassContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

void GlassContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Recomputed on showing too, because the window and its layout may only be final then.
    updateShape();
}

void GlassContainer::updateShape()
{
    if (m_overlay)
        m_overlay->setGeometry(rect());
    const QRegion region = roundedRegion();
    setMask(region);
    // A window that fills itself with this container and cannot be see-through takes the
    // rounded shape itself.
    QWidget *top = window();
    // Only a window other than the container, whose layout holds it directly and which is not
    // translucent, gets the mask, moved by the container's offset; a container at (0, 0) masks the
    // window unshifted.
    if (top != this && top->layout() && top->layout()->indexOf(this) >= 0
        && !top->testAttribute(Qt::WA_TranslucentBackground))
        top->setMask(region.translated(mapTo(top, QPoint(0, 0))));
}

} // namespace brivane
