#pragma once

#include <QObject>

namespace brivane {

// Keeps the mouse wheel for scrolling: a drop-down, spin box or slider inside a scrolling
// area takes the wheel only while it has the keyboard focus, and never takes the focus
// from the wheel, so scrolling a page over it moves the page instead of changing the value.
// One filter on the application serves every window.
class WheelGuard final : public QObject
{
    Q_OBJECT

public:
    // Installs the guard on the application once; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace brivane
