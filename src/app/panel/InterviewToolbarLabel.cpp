/*
 * Draws a toolbar button by hand: a tinted symbol stacked above an elided title, a faint rounded
 * background while selected, and a dotted ring only when focus came by Tab or Backtab. The setters
 * store state and ask for a repaint. paintEvent reads that state, takes its colour from
 * foreground(), and hands the symbol to drawSymbol, which loads the bundled SVG and recolours it.
 * The size is fixed to sizeHint, so the paint geometry can rely on the constants.
 */
#include "app/panel/InterviewToolbarLabel.h"

#include "app/look/Brand.h"
#include "app/look/InterviewGlass.h"

#include <QFile>
#include <QFocusEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace brivane {

namespace {

// A bundled monochrome symbol drawn in one colour; nothing when the symbol is not bundled.
void drawSymbol(QPainter &painter, const QString &symbol, const QRect &area, const QColor &colour, qreal ratio)
{
    Brand::loadResources();
    const QString path = QStringLiteral(":/brivane/icons/") + symbol + QStringLiteral(".svg");
    if (!QFile::exists(path))
        return;
    const QIcon icon(path);
    // The pixmap is made at the device pixel ratio, so its pixel size is the logical size times
    // the ratio; the centring below divides by the ratio to get back to points.
    QPixmap shape = icon.pixmap(area.size(), ratio);
    if (shape.isNull())
        return;
    QPainter tint(&shape);
    // SourceIn keeps the symbol's alpha and replaces its colour, so any drawn colour in the SVG
    // becomes `colour` with its antialiased edges kept.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(shape.rect(), colour);
    tint.end();
    const QSizeF logical = QSizeF(shape.size()) / shape.devicePixelRatio();
    // Example: a 48 × 17 area and a 17 × 17 logical pixmap (34 × 34 pixels at ratio 2) puts the
    // symbol at area.x() + 15.5.
    painter.drawPixmap(
        QPointF(area.x() + (area.width() - logical.width()) / 2, area.y() + (area.height() - logical.height()) / 2),
        shape);
}

} // namespace

InterviewToolbarLabel::InterviewToolbarLabel(
    const QString &title, const QString &symbol, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_selected(selected)
{
    setTitle(title);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Fixed at 48 × 43 (39 plus twice the 2-point padding), so layouts never stretch the button
    // away from the geometry paintEvent assumes.
    setFixedSize(sizeHint());
}

void InterviewToolbarLabel::setTitle(const QString &title)
{
    setText(title);
    // The accessible name follows the title, so assistive technology reads the same words that are
    // shown.
    setAccessibleName(title);
    update();
}

void InterviewToolbarLabel::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void InterviewToolbarLabel::setSelected(bool selected)
{
    // An unchanged state returns early, so repeated calls cause no repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QColor InterviewToolbarLabel::foreground() const
{
    return m_selected ? Brand::jade() : InterviewGlass::ink();
}

QSize InterviewToolbarLabel::sizeHint() const
{
    return {labelWidth, labelHeight + 2 * verticalPadding};
}

void InterviewToolbarLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QColor fill = Brand::jade();
        fill.setAlphaF(0.10f);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(background, fill);
    }
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(Brand::jade(), 1, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }
    // While pressed, the colour is darkened by a factor of 1.3.
    const QColor colour = isDown() ? foreground().darker(130) : foreground();

    // The symbol in a 20-point-high frame, 4 points above the title, the pair centred.
    QFont titleFont = font();
    titleFont.setPixelSize(titleSize);
    titleFont.setWeight(QFont::Medium);
    const QFontMetrics metrics(titleFont);
    // Example with a font 13 pixels high: the stack is 20 + 4 + 13 = 37, top = 2 + (39 − 37) / 2 =
    // 3, the symbol frame starts at 3 + (20 − 17) / 2 = 4 and the title at 27. A stack taller than
    // 39 makes the half negative and lifts the top into the padding.
    const int stackHeight = 20 + 4 + metrics.height();
    const int top = verticalPadding + (labelHeight - stackHeight) / 2;
    drawSymbol(
        painter, m_symbol, QRect(0, top + (20 - symbolSize) / 2, labelWidth, symbolSize), colour, devicePixelRatioF());

    painter.setFont(titleFont);
    painter.setPen(colour);
    // The title is elided at the right to the full 48-point width, so a long title ends in an
    // ellipsis instead of spilling past the edges.
    const QString title = metrics.elidedText(text(), Qt::ElideRight, labelWidth);
    painter.drawText(QRect(0, top + 24, labelWidth, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, title);
}

void InterviewToolbarLabel::focusInEvent(QFocusEvent *event)
{
    // Only Tab and Backtab count as keyboard focus; any other reason leaves the ring hidden.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void InterviewToolbarLabel::focusOutEvent(QFocusEvent *event)
{
    // Cleared on leaving, so the next focus-in decides afresh.
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace brivane
