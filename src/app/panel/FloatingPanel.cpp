#include "app/panel/FloatingPanel.h"

#include "app/look/GlassContainer.h"
#include "app/look/InterviewGlass.h"
#include "app/panel/WindowResizeFeedbackView.h"
#include "platform/system/AllDesktops.h"

#include <QCloseEvent>
#include <QEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace brivane {

FloatingPanel::FloatingPanel(Qt::WindowFlags extraFlags, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | extraFlags)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    InterviewGlass::prepareWindow(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Not inside the container: its rounded clip would cut the outer corners off the zones.
    m_resizeZones = new WindowResizeFeedbackView(this);
    m_resizeZones->setGeometry(rect());
}

void FloatingPanel::setContent(QWidget *content)
{
    delete m_container.data();
    auto *container = new GlassContainer(content, this);
    m_container = container;
    layout()->addWidget(container);
    m_resizeZones->raise();
}

QWidget *FloatingPanel::content() const
{
    return m_container ? m_container->content() : nullptr;
}

void FloatingPanel::setFloating(bool floating)
{
    m_floating = floating;
    applyFloating(*this, floating);
}

void FloatingPanel::applyFloating(QWidget &window, bool floating)
{
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, floating);
    // QWidget::setWindowFlags would hide a visible window, and the window manager could then
    // forget the desktops asked for below; the window system takes the flag on the native
    // window in place.
    window.overrideWindowFlags(flags);
    if (QWindow *handle = window.windowHandle())
        handle->setFlags(flags);
    if (window.testAttribute(Qt::WA_WState_Created))
        setShownOnAllDesktops(window.windowHandle(), floating);
}

void FloatingPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool minimized = isMinimized();
    if (minimized == m_minimized)
        return;
    m_minimized = minimized;
    Q_EMIT minimizedChanged(minimized);
}

void FloatingPanel::closeEvent(QCloseEvent *event)
{
    event->ignore();
    Q_EMIT closeRequested();
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_resizeZones->setGeometry(rect());
    m_resizeZones->raise();
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window manager forgets the state of a withdrawn window; it is set again before
    // each map.
    if (m_floating)
        setShownOnAllDesktops(windowHandle(), true);
}

} // namespace brivane
