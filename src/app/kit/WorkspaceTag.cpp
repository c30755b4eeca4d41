/*
 * Draws a tag chip itself. sizeHint measures the text in the widget's font and adds fixed padding.
 * paintEvent fills a bordered capsule and centres the text inside the horizontal padding.
 */
#include "app/kit/WorkspaceTag.h"

#include "app/kit/WorkspaceStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace brivane {

WorkspaceTag::WorkspaceTag(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFont(WorkspaceStyle::font(12));
    setAccessibleName(text);
    // A fixed policy holds the chip at its size hint, which minimumSizeHint also returns.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WorkspaceTag::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Text 40 pixels wide with a 16-pixel line height gives 40 + 20 + 1 = 61 by 16 + 10 = 26.
    return {metrics.horizontalAdvance(m_text) + 2 * horizontalPadding + 1, metrics.height() + 2 * verticalPadding};
}

void WorkspaceTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the capsule's edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes both ends fully round at any width.
    const double radius = shape.height() / 2;
    painter.setPen(QPen(WorkspaceStyle::line(), 1));
    painter.setBrush(WorkspaceStyle::paper());
    painter.drawRoundedRect(shape, radius, radius);
    painter.setPen(WorkspaceStyle::accent());
    painter.drawText(
        rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace brivane
