/*
 * Builds the empty-state panel. Its Symbol widget loads the named icon through bundledSymbol and
 * draws it tinted to the brand colour, or a ring when the icon is null. Below the symbol are a
 * centred title and subtitle, all painted over a dashed, tinted rounded box. setSymbol stores the
 * name and reloads the icon in the view.
 */
#include "app/kit/WorkspaceEmpty.h"

#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceText.h"
#include "app/look/SymbolIcon.h"

#include <QIcon>
#include <QPainter>
#include <QVBoxLayout>

namespace brivane {

// The symbol, recoloured to the brand colour.
class WorkspaceEmpty::Symbol final : public QWidget
{
public:
    explicit Symbol(QWidget *parent)
        : QWidget(parent)
    {
        // A fixed 28 × 28 square, so the layout can centre it.
        setFixedSize(symbolSize, symbolSize);
    }

    void setName(const QString &name)
    {
        // Reloads the icon and repaints; a null icon makes paintEvent draw the ring instead.
        m_icon = bundledSymbol(name);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_icon.isNull()) {
            painter.setPen(QPen(WorkspaceStyle::accent(), 2.5));
            // With a 3 inset and a 2.5 pen, the ring's stroke stays inside the square.
            painter.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
            return;
        }
        // The icon is rendered at the device pixel ratio so the tinted image stays sharp on
        // high-density screens.
        QImage image
            = m_icon.pixmap(size(), devicePixelRatioF()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&image);
        // SourceIn keeps the icon's alpha and replaces every colour with the brand colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), WorkspaceStyle::accent());
        tint.end();
        painter.drawImage(rect(), image);
    }

private:
    QIcon m_icon;
};

WorkspaceEmpty::WorkspaceEmpty(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_symbolView(new Symbol(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // Both members are initialised before the body runs, so the view loads the default symbol
    // here.
    m_symbolView->setName(m_symbol);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(15);
    auto *titleText = new WorkspaceText(title, WorkspaceStyle::font(23, QFont::DemiBold), WorkspaceStyle::ink(), this);
    titleText->setCentred(true);
    auto *subtitleText = new WorkspaceText(subtitle, WorkspaceStyle::font(15), WorkspaceStyle::muted(), this);
    subtitleText->setCentred(true);
    // The subtitle wraps at 380 instead of spanning the whole panel.
    subtitleText->setMaximumTextWidth(subtitleWidth);
    layout->addWidget(m_symbolView, 0, Qt::AlignHCenter);
    layout->addWidget(titleText);
    layout->addWidget(subtitleText);
}

void WorkspaceEmpty::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    m_symbolView->setName(symbol);
}

void WorkspaceEmpty::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPen pen(WorkspaceStyle::line(), 1);
    // Dashes of 5 on and 5 off, measured in pen widths.
    pen.setDashPattern({5, 5});
    painter.setPen(pen);
    painter.setBrush(WorkspaceStyle::tint());
    painter.drawRoundedRect(shape, 12, 12);
}

} // namespace brivane
