/*
 * Makes the round close and minimize controls of a frameless window. Each WindowControlButton
 * paints a filled circle with a faint hairline, a dotted focus ring and a dark tinted symbol.
 * InterviewWindowControls sets the two in a row, close first, and forwards their clicks to the
 * callbacks it was given.
 */
#include "app/panel/InterviewWindowControls.h"

#include "app/look/Brand.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>

namespace brivane {

namespace {

// The system's red and yellow of window controls.
const QColor closeFill = QColor::fromRgb(255, 59, 48);
const QColor minimizeFill = QColor::fromRgb(255, 204, 0);

} // namespace

WindowControlButton::WindowControlButton(const QString &symbol, const QColor &fill, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_fill(fill)
{
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

QSize WindowControlButton::sizeHint() const
{
    return {frameWidth, frameHeight};
}

void WindowControlButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the 22 × 30 frame: (22 − 13) / 2 = 4.5 across and (30 − 13) / 2 = 8.5 down.
    const QRectF circle((width() - circleSize) / 2.0, (height() - circleSize) / 2.0, circleSize, circleSize);
    // While pressed, the fill darkens by a factor of 1.15.
    painter.setBrush(isDown() ? m_fill.darker(115) : m_fill);
    // The border lies inside the circle.
    painter.setPen(QPen(QColor(0, 0, 0, int(0.15 * 255)), 0.5));
    // The quarter-point inset is half the 0.5-point pen width, which the stroke straddles.
    painter.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
    // The ring depends on focus alone; no focus reason is checked here.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Brand::jade(), 1, Qt::DotLine));
        // The ring sits 2 points outside the circle, 17 points across.
        painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    }

    Brand::loadResources();
    const QString path = QStringLiteral(":/brivane/icons/") + m_symbol + QStringLiteral(".svg");
    // Without the symbol the circle is still drawn, just without its mark.
    if (!QFile::exists(path))
        return;
    QPixmap shape = QIcon(path).pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF());
    if (shape.isNull())
        return;
    QPainter tint(&shape);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn recolours the symbol to black at 70 % opacity while keeping its shape.
    tint.fillRect(shape.rect(), QColor(0, 0, 0, int(0.70 * 255)));
    tint.end();
    const QSizeF logical = QSizeF(shape.size()) / shape.devicePixelRatio();
    const QPointF origin(circle.center().x() - logical.width() / 2, circle.center().y() - logical.height() / 2);
    // Drawn three times, half a point apart, for the bold weight of so small a symbol.
    for (const QPointF offset : {QPointF(0, 0), QPointF(0.5, 0), QPointF(0, 0.5)})
        painter.drawPixmap(origin + offset, shape);
}

InterviewWindowControls::InterviewWindowControls(
    std::function<void()> onClose, std::function<void()> onMinimize, QWidget *parent)
    : QWidget(parent)
{
    // Zero margins keep the row as tight as the two frames and the spacing.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->setAlignment(Qt::AlignVCenter);

    // Both buttons are children of this widget, so Qt destroys them with it.
    m_close = new WindowControlButton(QStringLiteral("xmark"), closeFill, this);
    m_close->setAccessibleName(QStringLiteral("End interview and close"));
    m_close->setToolTip(QStringLiteral("End this interview and return to Prepare"));
    m_minimize = new WindowControlButton(QStringLiteral("minus"), minimizeFill, this);
    m_minimize->setAccessibleName(QStringLiteral("Minimize interview"));
    m_minimize->setToolTip(QStringLiteral(
        "Minimize to the taskbar; transcription continues. Restore from the taskbar or the brivane menu."));
    row->addWidget(m_close);
    row->addWidget(m_minimize);
    // The fixed policy holds the row at its hint: 22 + 4 + 22 = 48 points wide and 30 high.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Each callback is moved into its lambda; an empty std::function is skipped, so a missing
    // callback leaves that button without effect.
    connect(m_close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    connect(m_minimize, &QAbstractButton::clicked, this, [onMinimize = std::move(onMinimize)] {
        if (onMinimize)
            onMinimize();
    });
}

} // namespace brivane
