/*
 * Paints one colour choice by hand: a 27-point circle filled with the overlay colour, a
 * brand-coloured outline and an ink checkmark while current, a dotted ring on keyboard focus, and
 * the colour's raw name below. sizeHint and paintEvent share labelFont and the spacing constant,
 * so the measured label and the painted one agree.
 */
#include "app/panel/OverlaySwatch.h"

#include "app/look/Brand.h"
#include "app/look/InterviewGlass.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace brivane {

namespace {

constexpr int labelPixelSize = 10;
constexpr int spacing = 4;

QFont labelFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(labelPixelSize);
    return font;
}

} // namespace

OverlaySwatch::OverlaySwatch(OverlayColor color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    // The raw value serves as both the shown text and the accessible name.
    setText(rawValue(color));
    setAccessibleName(rawValue(color));
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets a click take focus too, which is why the focus reason is tracked for the
    // ring.
    setFocusPolicy(Qt::StrongFocus);
}

void OverlaySwatch::setCurrent(bool current)
{
    // An unchanged state returns early, so repeated calls cause no repaint.
    if (m_current == current)
        return;
    m_current = current;
    update();
}

QSize OverlaySwatch::sizeHint() const
{
    const QFontMetrics metrics(labelFont(font()));
    // The larger of circle plus 4 and label plus 4: a 40-pixel label gives max(31, 44) = 44. The
    // height adds 2 to the circle for the one-point margin above and below it.
    const int width = std::max(circleSize + 4, metrics.horizontalAdvance(text()) + 4);
    return {width, circleSize + 2 + spacing + metrics.height()};
}

void OverlaySwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle sits one point below the top, centred across the width.
    const QRectF circle((width() - circleSize) / 2.0, 1, circleSize, circleSize);
    painter.setBrush(InterviewGlass::color(m_color));
    if (m_current)
        painter.setPen(QPen(Brand::jade(), 2));
    else
        painter.setPen(QPen(QColor(142, 142, 147, qRound(255 * 0.45)), 1));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

    if (m_current) {
        // A checkmark of about 11 points, semibold, in ink.
        const QPointF c = circle.center();
        QPainterPath check;
        // The path runs down from the left to a low point, then up to the right: 8.6 points across
        // and 6.8 high.
        check.moveTo(c + QPointF(-4.2, 0.2));
        check.lineTo(c + QPointF(-1.2, 3.2));
        check.lineTo(c + QPointF(4.4, -3.6));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(InterviewGlass::ink(), 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
    }
    if (hasFocus() && m_keyboardFocus) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Brand::jade(), 1, Qt::DotLine));
        painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    }

    painter.setFont(labelFont(font()));
    painter.setPen(InterviewGlass::ink());
    // The label starts spacing below the circle's bottom edge, 1 + 27 + 4 = 32, and takes the rest
    // of the height.
    const QRectF label(0, circle.bottom() + spacing, width(), height() - circle.bottom() - spacing);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text());
}

void OverlaySwatch::focusInEvent(QFocusEvent *event)
{
    // Only Tab and Backtab count as keyboard focus, so a click shows no ring.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void OverlaySwatch::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace brivane
