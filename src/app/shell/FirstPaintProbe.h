#pragma once

#include <QObject>

namespace brivane {

// For measuring start-up: when BRIVANE_FIRST_PAINT_MARKER is set, prints one line to the
// standard error once the first window has been painted:
// "brivane first-paint <ms since the epoch> <ms since the process started>".
class FirstPaintProbe final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *variable = "BRIVANE_FIRST_PAINT_MARKER";

    // Watches the application's events when the variable is set; otherwise does nothing.
    static void installIfAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    bool m_seen = false;
};

} // namespace brivane
