/*
 * Paints a clickable title that wraps to the width, with a chevron in a column at the trailing
 * edge, and reports a height fitted to that width. The constructor and resizeEvent compute the
 * height with heightAt and store it in m_height, which both size hints return. The vertical policy
 * is Fixed, so layouts give it exactly that height. paintEvent lays out the title in the same
 * titleRect that heightAt measured, so measuring and drawing agree.
 */
#include "app/library/KnowledgeEntryDisclosure.h"

#include "app/kit/WorkspaceStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace brivane {

namespace {

constexpr int horizontalPadding = 4;
constexpr int verticalPadding = 13;
constexpr int chevronSpacing = 16;
constexpr int chevronSize = 12;
constexpr int leastHeight = 52;
constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

KnowledgeEntryDisclosure::KnowledgeEntryDisclosure(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(title)
{
    // The font is set before the first heightAt, so the measured lines match the painted ones.
    setFont(WorkspaceStyle::font(15, QFont::DemiBold));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // At first the height fits the title on one line at its unwrapped width, since the width part
    // of sizeHint does not use m_height.
    m_height = heightAt(sizeHint().width());
}

void KnowledgeEntryDisclosure::setExpanded(bool expanded)
{
    m_expanded = expanded;
    update();
}

QRect KnowledgeEntryDisclosure::titleRect(const QRect &bounds) const
{
    // The right inset reserves the chevron column: 4 + 16 + 12 = 32 pixels.
    return bounds.adjusted(
        horizontalPadding, verticalPadding, -(horizontalPadding + chevronSpacing + chevronSize), -verticalPadding);
}

int KnowledgeEntryDisclosure::heightAt(int width) const
{
    const QRect text = titleRect(QRect(0, 0, width, QWIDGETSIZE_MAX));
    const QRect needed
        = fontMetrics().boundingRect(QRect(0, 0, std::max(1, text.width()), QWIDGETSIZE_MAX), textFlags, m_title);
    // Example: a two-line title 40 pixels tall needs 40 + 26 = 66, while a single 18-pixel line
    // gives 44, which is raised to 52.
    return std::max(leastHeight, needed.height() + 2 * verticalPadding);
}

void KnowledgeEntryDisclosure::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    const int height = heightAt(width());
    // updateGeometry runs only when the height changes, so a resize that keeps the height asks for
    // no new layout pass.
    if (height != m_height) {
        m_height = height;
        updateGeometry();
    }
}

QSize KnowledgeEntryDisclosure::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_title) + 2 * horizontalPadding + chevronSpacing + chevronSize, m_height};
}

QSize KnowledgeEntryDisclosure::minimumSizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * 4 + 2 * horizontalPadding + chevronSpacing + chevronSize;
    return {width, m_height};
}

void KnowledgeEntryDisclosure::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    painter.setFont(font());
    painter.setPen(WorkspaceStyle::ink());
    painter.drawText(titleRect(rect()), textFlags, m_title);

    // "chevron.down", turned by half a turn while expanded.
    QPen pen(WorkspaceStyle::muted(), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF centre(width() - horizontalPadding - chevronSize / 2.0, height() / 2.0);
    const qreal half = chevronSize / 2.0 - 1;
    // Collapsed, rise is +2.5: the ends sit above the centre and the tip below, so the chevron
    // points down. Expanded, the sign flips and it points up.
    const qreal rise = m_expanded ? -half / 2 : half / 2;
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-half, -rise));
    chevron.lineTo(centre + QPointF(0, rise));
    chevron.lineTo(centre + QPointF(half, -rise));
    painter.drawPath(chevron);

    if (hasFocus()) {
        // Opacity goes back to full so the focus ring stays solid while the button is pressed. The
        // half-pixel inset puts the 1-pixel pen on whole pixels.
        painter.setOpacity(1.0);
        painter.setPen(QPen(WorkspaceStyle::accent(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

} // namespace brivane
