#include "app/workspace/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace brivane {

namespace {

bool isValueControl(const QWidget *widget)
{
    // Scroll bars are sliders too, and the wheel is theirs.
    if (qobject_cast<const QScrollBar *>(widget) != nullptr)
        return false;
    return qobject_cast<const QComboBox *>(widget) != nullptr
        || qobject_cast<const QAbstractSpinBox *>(widget) != nullptr
        || qobject_cast<const QAbstractSlider *>(widget) != nullptr;
}

bool insideScrollArea(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up != nullptr && !up->isWindow(); up = up->parentWidget()) {
        if (qobject_cast<const QScrollArea *>(up) != nullptr)
            return true;
    }
    return false;
}

// Sits on each value control. Filters of the control itself run while the application
// walks a wheel event up the widgets, so an event left unaccepted here goes on to the
// scrolling area (a filter on the application runs before that walk and would end it).
class ControlFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *control = static_cast<QWidget *>(watched);
        const QWidget *focused = QApplication::focusWidget();
        if (focused != nullptr && (focused == control || control->isAncestorOf(focused)))
            return false;
        if (!insideScrollArea(control))
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

void WheelGuard::install()
{
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr)
        return;
    installed = true;
    auto *guard = new WheelGuard(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || !isValueControl(widget))
        return false;
    // The wheel would otherwise give a control the focus before any filter sees it.
    if (widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    static ControlFilter *const filter = new ControlFilter(QCoreApplication::instance());
    widget->installEventFilter(filter);
    return false;
}

} // namespace brivane
