/*
 * Builds a clickable gallery card from four texts stacked in a vertical layout and paints its
 * rounded border itself. The card emits clicked() for a left press released inside it, or for
 * Space, Return or Enter while focused. The hover flag only picks the border colour and triggers a
 * repaint; the pressed flag links a press to its release.
 */
#include "app/kit/WorkspaceCard.h"

#include "app/kit/WorkspaceColumns.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace brivane {

WorkspaceCard::WorkspaceCard(
    const QString &category, const QString &title, const QString &summary, const QString &footer, QWidget *parent)
    : QWidget(parent)
    , m_summary(new WorkspaceText(summary, WorkspaceStyle::font(14), WorkspaceStyle::muted(), this))
{
    setAttribute(Qt::WA_Hover);
    // StrongFocus lets the card take focus by Tab or click, so keyPressEvent can activate it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(minimumCardHeight);
    // Expanding horizontally fills the gallery column; Minimum vertically lets the card grow with
    // its content but not shrink below its hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setAccessibleName(title);
    setAccessibleDescription(summary);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(12);
    // The category is shown upper-cased in the brand colour.
    auto *categoryText = new WorkspaceText(
        category.toUpper(), WorkspaceStyle::font(11, QFont::Normal, 0.8), WorkspaceStyle::accent(), this);
    auto *titleText
        = new WorkspaceText(title, WorkspaceStyle::font(20, QFont::DemiBold, -0.5), WorkspaceStyle::ink(), this);
    m_summary->setLineSpacing(4);
    // Capping the summary at three lines keeps long summaries from stretching the card.
    m_summary->setMaximumLines(3);
    auto *footerText = new WorkspaceText(footer, WorkspaceStyle::font(12), WorkspaceStyle::muted(), this);
    footerText->setLineSpacing(3);
    layout->addWidget(categoryText);
    layout->addWidget(titleText);
    layout->addWidget(m_summary);
    // Pushes the footer to the bottom, at least 4 below the summary.
    layout->addSpacerItem(new QSpacerItem(0, 4, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(footerText);
}

QSize WorkspaceCard::sizeHint() const
{
    // Cards share the width of their gallery column, so they ask for no more than a column's
    // least width.
    const int width = int(WorkspaceColumns::minimumWidth);
    // With a minimumWidth of 280 the hint is 280 wide, at the height the layout needs there but at
    // least 225.
    return {width, heightForWidth(width)};
}

int WorkspaceCard::heightForWidth(int width) const
{
    // The layout's height for this width, raised to minimumCardHeight so short cards stay 225
    // tall.
    return std::max(QWidget::heightForWidth(width), minimumCardHeight);
}

void WorkspaceCard::setHovered(bool hovered)
{
    // Repaints only when the hover state actually changes.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void WorkspaceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An inner stroke: the border does not enlarge the card.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = m_hovered ? WorkspaceStyle::accent() : WorkspaceStyle::line();
    // Hovered, the border is the brand colour at 0.6 alpha; otherwise it is the plain line colour.
    if (m_hovered)
        border.setAlphaF(hoverBorderOpacity);
    painter.setPen(QPen(border, 1));
    painter.setBrush(WorkspaceStyle::white());
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
}

void WorkspaceCard::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void WorkspaceCard::leaveEvent(QEvent *event)
{
    setHovered(false);
    // Leaving drops any pending press, so a later release does not emit clicked().
    m_pressed = false;
    QWidget::leaveEvent(event);
}

void WorkspaceCard::mousePressEvent(QMouseEvent *event)
{
    // Only the left button arms a click; the event is not passed to QWidget.
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void WorkspaceCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs an armed press, a left release and a release point still inside the card;
    // releasing outside emits nothing.
    const bool activate
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (activate)
        Q_EMIT clicked();
}

void WorkspaceCard::keyPressEvent(QKeyEvent *event)
{
    // Space, Return and Enter activate the card; every other key goes to QWidget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Q_EMIT clicked();
    else
        QWidget::keyPressEvent(event);
}

} // namespace brivane
