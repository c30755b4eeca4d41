#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace brivane {

// A titled value from 0 to 1 shown as a percentage: a heading ("Tint · 25%"), five preset
// buttons for 0, 25, 50, 75 and 100 % (the matching one tinted) and a continuous slider.
class PercentageControl final : public QWidget
{
    Q_OBJECT

public:
    explicit PercentageControl(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] double value() const { return m_value; }
    // Shows a value from the owner without reporting it back.
    void setValue(double value);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QList<QPushButton *> presets() const { return m_presets; }
    [[nodiscard]] QSlider *slider() const { return m_slider; }

    static constexpr int presetPercents[] = {0, 25, 50, 75, 100};
    static constexpr int sliderSteps = 1000;

    // "Tint · 26%": the value times 100, rounded half away from zero.
    [[nodiscard]] static QString headingText(const QString &title, double value);
    // Whether a preset is the current value (within 0.001).
    [[nodiscard]] static bool presetSelected(double value, int percent);

Q_SIGNALS:
    // The user chose a value.
    void valueChanged(double value);

private:
    void choose(double value);
    void refresh();

    QString m_title;
    double m_value = 0;
    QLabel *m_heading = nullptr;
    QList<QPushButton *> m_presets;
    QSlider *m_slider = nullptr;
};

} // namespace brivane
