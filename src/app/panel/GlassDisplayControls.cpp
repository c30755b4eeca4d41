/*
 * Builds the display settings panel: a colour heading with one swatch per overlay colour, the tint
 * and text background percentage controls, and a text size slider with end labels. The colour and
 * size setters update the widgets without emitting, while user actions emit the matching signal.
 * The font size lives in m_fontSize, and both the heading and the slider are redrawn from it.
 */
#include "app/panel/GlassDisplayControls.h"

#include "app/look/InterviewGlass.h"
#include "app/panel/OverlaySwatch.h"
#include "app/panel/PercentageControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace brivane {

namespace {

// Plain text format, so text set later is never read as rich text.
QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

GlassDisplayControls::GlassDisplayControls(QWidget *parent)
    : QWidget(parent)
    , m_colorHeading(plainLabel(this))
    , m_tint(new PercentageControl(QStringLiteral("Tint"), this))
    , m_textBackground(new PercentageControl(QStringLiteral("Text background"), this))
    , m_fontSizeHeading(plainLabel(this))
    , m_fontSizeSlider(new QSlider(Qt::Horizontal, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QFont medium = m_colorHeading->font();
    medium.setWeight(QFont::Medium);
    m_colorHeading->setFont(medium);
    layout->addWidget(m_colorHeading);

    auto *swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(12);
    for (OverlayColor color : allOverlayColors) {
        auto *swatch = new OverlaySwatch(color, this);
        // A click stores and shows the colour before emitting; setOverlayColor alone emits
        // nothing, so the owner's own updates do not echo back.
        connect(swatch, &OverlaySwatch::clicked, this, [this, color] {
            setOverlayColor(color);
            Q_EMIT overlayColorChanged(color);
        });
        swatchRow->addWidget(swatch, 0, Qt::AlignVCenter);
        m_swatches.append(swatch);
    }
    swatchRow->addStretch(1);
    layout->addLayout(swatchRow);
    layout->addWidget(InterviewGlass::divider(this));

    connect(m_tint, &PercentageControl::valueChanged, this, &GlassDisplayControls::opacityChanged);
    connect(
        m_textBackground, &PercentageControl::valueChanged, this, &GlassDisplayControls::textBackgroundOpacityChanged);
    layout->addWidget(m_tint);
    layout->addWidget(m_textBackground);
    layout->addWidget(InterviewGlass::divider(this));

    layout->addWidget(m_fontSizeHeading);
    m_fontSizeSlider->setRange(minimumFontSize, maximumFontSize);
    m_fontSizeSlider->setSingleStep(1);
    // Page step 1 makes a click on the groove move one point, the same as an arrow key.
    m_fontSizeSlider->setPageStep(1);
    m_fontSizeSlider->setAccessibleName(QStringLiteral("Text size"));
    // A user move stores the whole-point size, redraws the heading and reports the size as a
    // double.
    connect(m_fontSizeSlider, &QSlider::valueChanged, this, [this](int size) {
        m_fontSize = size;
        refreshFontSize();
        Q_EMIT fontSizeChanged(double(size));
    });
    layout->addWidget(m_fontSizeSlider);

    auto *scale = new QHBoxLayout;
    // Only the two end values are labelled, with a stretch between them so they sit under the
    // slider's ends.
    for (const int size : {minimumFontSize, maximumFontSize}) {
        auto *label = plainLabel(this);
        label->setText(QString::number(size));
        QFont caption = label->font();
        caption.setPixelSize(11);
        label->setFont(caption);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
        label->setPalette(palette);
        scale->addWidget(label);
        if (size == minimumFontSize)
            scale->addStretch(1);
    }
    layout->addLayout(scale);

    // Shows the defaults, white and 12 pt, until the owner sets values.
    refreshColor();
    refreshFontSize();
}

QString GlassDisplayControls::fontSizeText(double fontSize)
{
    // std::round rounds halves away from zero: 14.5 gives 15 and 12.4 gives 12.
    return QStringLiteral("Text size · ") + QString::number(qint64(std::round(fontSize))) + QStringLiteral(" pt");
}

void GlassDisplayControls::setOpacity(double opacity)
{
    m_tint->setValue(opacity);
}

void GlassDisplayControls::setFontSize(double fontSize)
{
    m_fontSize = fontSize;
    refreshFontSize();
}

void GlassDisplayControls::setTextBackgroundOpacity(double opacity)
{
    m_textBackground->setValue(opacity);
}

void GlassDisplayControls::setOverlayColor(OverlayColor color)
{
    m_color = color;
    refreshColor();
}

double GlassDisplayControls::opacity() const
{
    return m_tint->value();
}

double GlassDisplayControls::textBackgroundOpacity() const
{
    return m_textBackground->value();
}

void GlassDisplayControls::refreshColor()
{
    m_colorHeading->setText(QStringLiteral("Color · ") + rawValue(m_color));
    // Each swatch is marked current only when its colour is the one stored.
    for (OverlaySwatch *swatch : std::as_const(m_swatches))
        swatch->setCurrent(swatch->overlayColor() == m_color);
}

void GlassDisplayControls::refreshFontSize()
{
    m_fontSizeHeading->setText(fontSizeText(m_fontSize));
    // The blocker keeps this setValue from reaching the valueChanged handler, which would emit
    // fontSizeChanged. The slider rounds, while m_fontSize keeps the given value:
    // setFontSize(12.6) puts the slider at 13 and the heading reads 13 pt.
    const QSignalBlocker blocker(m_fontSizeSlider);
    m_fontSizeSlider->setValue(int(std::lround(m_fontSize)));
}

} // namespace brivane
