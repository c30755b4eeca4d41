/*
 * Builds a panel column as a header row (icon, title, stretch, trailing caption), a divider, and a
 * body holding the stream view, with a "Back to live" button floating over the body's bottom. The
 * column filters its own header and body resize events. A header resize decides again whether the
 * caption fits, and a body resize re-centres the button. setTrailing and setFollows are the
 * owner's inputs, and the button's click is relayed as backToLive.
 */
#include "app/panel/StreamColumn.h"

#include "app/look/Brand.h"
#include "app/look/InterviewGlass.h"
#include "app/look/SymbolIcon.h"
#include "app/panel/NativeStreamView.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brivane {

namespace {

// Sizes are set in pixels, rounded from the given value and never below 1, so a value of 0.3 still
// gives a 1-pixel font.
QFont sized(QFont font, double points, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(std::max(1, qRound(points)));
    font.setWeight(weight);
    return font;
}

} // namespace

StreamColumn::StreamColumn(const QString &title, const QString &symbol, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = m_header = new QWidget(this);
    header->setFont(sized(font(), 12));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(6);
    auto *icon = new QLabel(header);
    icon->setPixmap(bundledSymbol(symbol).pixmap(14, 14));
    icon->setAccessibleName(title);
    row->addWidget(icon);
    m_title = new QLabel(title, header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(sized(header->font(), 12, QFont::Medium));
    row->addWidget(m_title);
    row->addStretch(1);
    m_trailing = new QLabel(header);
    m_trailing->setTextFormat(Qt::PlainText);
    m_trailing->setFont(sized(header->font(), 11));
    QPalette secondary = m_trailing->palette();
    secondary.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    m_trailing->setPalette(secondary);
    row->addWidget(m_trailing);
    // Filtering the header lets fitTrailing run on every width change, not only when the caption
    // text changes.
    header->installEventFilter(this);
    layout->addWidget(header);

    layout->addWidget(InterviewGlass::divider(this));

    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_stream = new NativeStreamView(m_body);
    bodyLayout->addWidget(m_stream);
    // The body takes all spare height with stretch 1, so the header and divider keep their natural
    // heights.
    layout->addWidget(m_body, 1);

    // The prominent bordered look at the small control size: white on the brand colour.
    m_backToLive = new QPushButton(backToLiveText, m_body);
    // The button is a child of the body but not in its layout, so it floats over the stream and
    // only placeButton positions it.
    m_backToLive->setFont(sized(font(), 11, QFont::DemiBold));
    m_backToLive->setCursor(Qt::PointingHandCursor);
    const QColor jade = Brand::jade();
    m_backToLive->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %1; border-radius: 6px; "
                       "padding: 3px 10px; } QPushButton:pressed { background: %2; }")
            .arg(jade.name(), jade.darker(120).name()));
    // It stays hidden until setFollows(false); the body filter installed next keeps it placed when
    // the body resizes.
    m_backToLive->hide();
    m_body->installEventFilter(this);
    connect(m_backToLive, &QPushButton::clicked, this, &StreamColumn::backToLive);
}

void StreamColumn::setTrailing(const QString &trailing)
{
    m_trailing->setText(trailing);
    fitTrailing();
}

void StreamColumn::fitTrailing()
{
    // A narrow column keeps its title whole and leaves the caption out.
    const QLayout *row = m_header->layout();
    const QMargins margins = row->contentsMargins();
    // Sums the margins, title, caption and every other widget with one spacing each, plus two
    // spacings for the gaps around title and caption; the stretch has no widget and adds nothing.
    // For example, margins 32, icon 14, title 60, caption 80 and spacing 6 give 32 + 60 + 80 + 20
    // + 12 = 204.
    int needed = margins.left() + margins.right() + m_title->sizeHint().width() + m_trailing->sizeHint().width();
    for (int i = 0; i < row->count(); ++i) {
        if (const QWidget *item = row->itemAt(i)->widget(); item != nullptr && item != m_title && item != m_trailing)
            needed += item->sizeHint().width() + row->spacing();
    }
    needed += 2 * row->spacing();
    // An empty caption stays hidden at any width.
    m_trailing->setVisible(!m_trailing->text().isEmpty() && m_header->width() >= needed);
}

void StreamColumn::setFollows(bool follows)
{
    m_backToLive->setVisible(!follows);
    // Each time it shows, the button is placed from the body's current size and raised above the
    // stream view so it is not hidden beneath it.
    if (!follows) {
        placeButton();
        m_backToLive->raise();
    }
}

bool StreamColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        placeButton();
    if (watched == m_header && event->type() == QEvent::Resize)
        fitTrailing();
    // Events are never consumed; the filter only reacts and passes them on.
    return QWidget::eventFilter(watched, event);
}

void StreamColumn::placeButton()
{
    // Centred, 12 points above the bottom edge of the text.
    const QSize size = m_backToLive->sizeHint();
    // A 300×200 body and a 120×26 button give x = 90 and y = 200 − 12 − 26 = 162.
    m_backToLive->setGeometry(
        (m_body->width() - size.width()) / 2, m_body->height() - 12 - size.height(), size.width(), size.height());
}

} // namespace brivane
