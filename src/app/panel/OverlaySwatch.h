#pragma once

#include "core/model/OverlayColor.h"

#include <QAbstractButton>

namespace brivane {

// One tint choice of the display settings: a filled circle with its label below, outlined
// in the brand colour and checked when it is the current colour.
class OverlaySwatch final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit OverlaySwatch(OverlayColor color, QWidget *parent = nullptr);

    [[nodiscard]] OverlayColor overlayColor() const { return m_color; }
    [[nodiscard]] bool isCurrent() const { return m_current; }
    void setCurrent(bool current);

    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int circleSize = 27;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The focus ring shows only when the keyboard brought the focus here.
    bool m_keyboardFocus = false;
    OverlayColor m_color;
    bool m_current = false;
};

} // namespace brivane
