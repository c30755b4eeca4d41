#pragma once

#include "core/model/OverlayColor.h"

#include <QList>
#include <QWidget>

class QLabel;
class QSlider;

namespace brivane {

class OverlaySwatch;
class PercentageControl;

// The display settings editor: tint colour, tint opacity, text background opacity and text
// size. It shows values set by its owner and reports the user's changes through signals;
// the owner writes them to the settings.
class GlassDisplayControls final : public QWidget
{
    Q_OBJECT

public:
    explicit GlassDisplayControls(QWidget *parent = nullptr);

    void setOpacity(double opacity);
    void setFontSize(double fontSize);
    void setTextBackgroundOpacity(double opacity);
    void setOverlayColor(OverlayColor color);

    [[nodiscard]] double opacity() const;
    [[nodiscard]] double fontSize() const { return m_fontSize; }
    [[nodiscard]] double textBackgroundOpacity() const;
    [[nodiscard]] OverlayColor overlayColor() const { return m_color; }

    [[nodiscard]] QLabel *colorHeading() const { return m_colorHeading; }
    [[nodiscard]] QList<OverlaySwatch *> swatches() const { return m_swatches; }
    [[nodiscard]] PercentageControl *tint() const { return m_tint; }
    [[nodiscard]] PercentageControl *textBackground() const { return m_textBackground; }
    [[nodiscard]] QLabel *fontSizeHeading() const { return m_fontSizeHeading; }
    [[nodiscard]] QSlider *fontSizeSlider() const { return m_fontSizeSlider; }

    static constexpr int minimumFontSize = 10;
    static constexpr int maximumFontSize = 18;

    // "Text size · 15 pt": rounded half away from zero.
    [[nodiscard]] static QString fontSizeText(double fontSize);

Q_SIGNALS:
    void opacityChanged(double opacity);
    void fontSizeChanged(double fontSize);
    void textBackgroundOpacityChanged(double opacity);
    void overlayColorChanged(OverlayColor color);

private:
    void refreshColor();
    void refreshFontSize();

    OverlayColor m_color = OverlayColor::white;
    double m_fontSize = 12;
    QLabel *m_colorHeading = nullptr;
    QList<OverlaySwatch *> m_swatches;
    PercentageControl *m_tint = nullptr;
    PercentageControl *m_textBackground = nullptr;
    QLabel *m_fontSizeHeading = nullptr;
    QSlider *m_fontSizeSlider = nullptr;
};

} // namespace brivane
