/*
 * Keeps one value from 0 to 1 and shows it three ways: a heading with the rounded percentage, a
 * row of preset buttons and a slider of sliderSteps steps. User input from a preset or the slider
 * goes through choose, which stores the value, redraws and emits valueChanged. setValue stores and
 * redraws without emitting. refresh is the one place that brings the heading, the slider position
 * and the preset tints in line with m_value, so both paths end there.
 */
#include "app/panel/PercentageControl.h"

#include "app/look/Brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brivane {

PercentageControl::PercentageControl(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_heading(new QLabel(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    m_heading->setTextFormat(Qt::PlainText);
    layout->addWidget(m_heading);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // Each preset captures its own percent, so clicking the 25 % button chooses exactly 0.25,
    // which presetSelected then matches.
    for (int percent : presetPercents) {
        auto *button = new QPushButton(QString::number(percent) + u'%', this);
        button->setAccessibleName(title + u' ' + QString::number(percent) + QStringLiteral(" percent"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, percent] { choose(percent / 100.0); });
        row->addWidget(button);
        m_presets.append(button);
    }
    row->addStretch(1);
    layout->addLayout(row);

    m_slider->setRange(0, sliderSteps);
    m_slider->setAccessibleName(title);
    // A slider step maps to step / 1000, so step 250 chooses 0.25 and lights the 25 % preset.
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) { choose(double(step) / sliderSteps); });
    layout->addWidget(m_slider);
    // Draws the initial value 0, so the heading reads 0 % and the 0 % preset is tinted before any
    // setValue.
    refresh();
}

QString PercentageControl::headingText(const QString &title, double value)
{
    return title + QStringLiteral(" · ") + QString::number(qint64(std::round(value * 100))) + u'%';
}

bool PercentageControl::presetSelected(double value, int percent)
{
    // The tolerance lets values from slider steps or stored settings match a preset despite
    // floating-point error; for example 0.2500001 still selects 25 %.
    return std::abs(value - percent / 100.0) <= 0.001;
}

void PercentageControl::setValue(double value)
{
    m_value = value;
    refresh();
}

void PercentageControl::choose(double value)
{
    m_value = value;
    refresh();
    Q_EMIT valueChanged(value);
}

void PercentageControl::refresh()
{
    m_heading->setText(headingText(m_title, m_value));
    // Blocking the slider's signals stops setValue from firing valueChanged and so choose, which
    // would report the owner's value back to it, rounded to a slider step.
    const QSignalBlocker blocker(m_slider);
    // The heading shows values outside 0..1 unclamped, but the slider is pinned to its ends;
    // 0.3337 becomes step 334.
    m_slider->setValue(int(std::lround(std::clamp(m_value, 0.0, 1.0) * sliderSteps)));
    const QColor jade = Brand::jade();
    for (qsizetype i = 0; i < m_presets.size(); ++i) {
        const bool selected = presetSelected(m_value, presetPercents[i]);
        m_presets[i]->setProperty("selected", selected);
        // Selected presets take the brand colour for text and tint, the others a grey tint with
        // dark text; the stylesheet is rebuilt on every refresh.
        const QColor tint = selected ? jade : QColor(142, 142, 147);
        m_presets[i]->setStyleSheet(QStringLiteral(
            "QPushButton { color: %1; background: rgba(%2, %3, %4, 0.14); border: 1px solid rgba(%2, %3, "
            "%4, 0.45); border-radius: 5px; padding: 2px 8px; font-size: 11px; }")
                                        .arg(selected ? jade.name() : QStringLiteral("#3a3a3c"))
                                        .arg(tint.red())
                                        .arg(tint.green())
                                        .arg(tint.blue()));
    }
}

} // namespace brivane
