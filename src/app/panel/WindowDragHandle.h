#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace brivane {

// The area of a frameless window that moves it: a press anywhere on it starts the window
// manager's move. Where the window manager offers no move (or there is none), the handle
// moves the window itself while the button is held.
class WindowDragHandle final : public QWidget
{
    Q_OBJECT

public:
    explicit WindowDragHandle(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The pointer's offset from the window's top-left corner during a move of our own.
    std::optional<QPoint> m_grabOffset;
};

} // namespace brivane
