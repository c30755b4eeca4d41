#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

namespace brivane {

// One round window control: a 13-point circle in its colour with its symbol over it,
// centred in a 22 × 30 frame that is all clickable.
class WindowControlButton final : public QAbstractButton
{
    Q_OBJECT

public:
    WindowControlButton(const QString &symbol, const QColor &fill, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QColor fill() const { return m_fill; }
    [[nodiscard]] QSize sizeHint() const override;

    static constexpr int frameWidth = 22;
    static constexpr int frameHeight = 30;
    static constexpr int circleSize = 13;
    static constexpr int symbolSize = 7;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_fill;
};

// The close and minimize controls a frameless interview window shows in place of a title
// bar: close ends the interview, minimize sends the window to the taskbar.
class InterviewWindowControls final : public QWidget
{
    Q_OBJECT

public:
    InterviewWindowControls(std::function<void()> onClose, std::function<void()> onMinimize, QWidget *parent = nullptr);

    [[nodiscard]] WindowControlButton *closeButton() const { return m_close; }
    [[nodiscard]] WindowControlButton *minimizeButton() const { return m_minimize; }

    static constexpr int spacing = 4;

private:
    WindowControlButton *m_close = nullptr;
    WindowControlButton *m_minimize = nullptr;
};

} // namespace brivane
