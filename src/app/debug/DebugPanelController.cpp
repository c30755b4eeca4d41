#include "app/debug/DebugPanelController.h"

#include "app/debug/DebugDockLayout.h"
#include "app/debug/DebugPanelView.h"
#include "app/look/InterviewGlass.h"
#include "app/panel/FloatingPanel.h"
#include "app/panel/WindowResizeFeedbackView.h"
#include "app/session/SessionModel.h"
#include "platform/system/AllDesktops.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace brivane {

DebugPanelController::DebugPanelController(SessionModel &model, QWidget *interview, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_interview(interview)
{
    if (interview != nullptr)
        interview->installEventFilter(this);
}

DebugPanelController::~DebugPanelController()
{
    if (m_interview)
        m_interview->removeEventFilter(this);
    delete m_debugPanel.data();
}

bool DebugPanelController::isFloating(const QWidget &window)
{
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

int DebugPanelController::windowLevel(const QWidget &window)
{
    return isFloating(window) ? floatingLevel : normalLevel;
}

QList<QWidget *> DebugPanelController::childWindows(const QWidget &interview)
{
    QList<QWidget *> windows;
    for (QWidget *child : interview.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible())
            windows.append(child);
    }
    return windows;
}

void DebugPanelController::setVisible(bool visible)
{
    if (!m_interview)
        return;
    if (!visible) {
        detach();
        return;
    }
    if (!m_debugPanel)
        createPanel();
    attach();
    syncWindowLevel();
    position();
    // The window manager minimizes the panel's tool windows with the panel, and when it gets
    // there before this window is hidden, the window is left minimized. Shown minimized, it
    // would take the panel back into the taskbar with it.
    m_debugPanel->showNormal();
    m_debugPanel->raise();
}

void DebugPanelController::createPanel()
{
    auto *panel = new QWidget(m_interview, Qt::Tool | Qt::FramelessWindowHint);
    panel->setWindowTitle(QStringLiteral("brivane · Debug"));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    InterviewGlass::prepareWindow(panel);
    m_view = new DebugPanelView(m_model);
    QWidget *content = InterviewGlass::container(m_view);
    content->setParent(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Corner zones on the window itself, as on the panel: a frameless window has no edges
    // the window manager would let the user drag.
    m_resizeZones = new WindowResizeFeedbackView(panel);
    panel->setMinimumSize(minimumSize);
    panel->resize(contentSize);
    m_resizeZones->setGeometry(panel->rect());
    m_resizeZones->raise();
    panel->installEventFilter(this);
    m_debugPanel = panel;
}

void DebugPanelController::attach()
{
    m_attached = true;
}

void DebugPanelController::detach()
{
    m_attached = false;
    if (m_debugPanel)
        m_debugPanel->hide();
}

void DebugPanelController::syncWindowLevel()
{
    if (!m_interview || !m_debugPanel)
        return;
    // As on the panel, floating also puts the window on every desktop.
    m_joinsAllDesktops = isFloating(*m_interview);
    FloatingPanel::applyFloating(*m_debugPanel, m_joinsAllDesktops);
}

bool DebugPanelController::matchesInterviewLevel() const
{
    if (!m_interview || !m_debugPanel)
        return false;
    return windowLevel(*m_interview) == windowLevel(*m_debugPanel)
        && isFloating(*m_interview) == isFloating(*m_debugPanel);
}

void DebugPanelController::position()
{
    if (m_positioning || !m_model.debugEnabled() || !m_interview || !m_debugPanel || !m_attached)
        return;
    m_positioning = true;
    const QRect frame = m_interview->geometry();
    QRect screenArea = frame;
    if (const QScreen *screen = m_interview->screen())
        screenArea = screen->availableGeometry();
    else if (const QScreen *primary = QGuiApplication::primaryScreen())
        screenArea = primary->availableGeometry();
    const DebugDockLayout::Frames frames
        = DebugDockLayout::frames(frame, m_debugPanel->geometry().width(), screenArea, m_interview->minimumSize());
    if (frames.parent != frame)
        m_interview->setGeometry(frames.parent);
    m_debugPanel->setGeometry(frames.debug);
    m_positioning = false;
}

bool DebugPanelController::eventFilter(QObject *watched, QEvent *event)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (watched == m_interview.data()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ScreenChangeInternal:
            position();
            break;
        case QEvent::WindowStateChange: {
            const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState().testFlag(Qt::WindowMinimized);
            const bool is = m_interview->isMinimized();
            if (was != is)
                Q_EMIT interviewMinimizedChanged(is);
            break;
        }
        default:
            break;
        }
    } else if (watched == m_debugPanel.data()) {
        if (event->type() == QEvent::Show) {
            // The window manager forgets the desktops of a withdrawn window; they are set
            // again before each map, and asked for again once it shows (below) in case the
            // window manager had not yet forgotten them before the map.
            setShownOnAllDesktops(m_debugPanel->windowHandle(), m_joinsAllDesktops);
            m_debugPanel->windowHandle()->installEventFilter(this);
        } else if (event->type() == QEvent::Resize) {
            if (m_resizeZones) {
                m_resizeZones->setGeometry(m_debugPanel->rect());
                m_resizeZones->raise();
            }
            position();
        } else if (event->type() == QEvent::Close) {
            // The window system never closes the debug window: Debug goes off, which hides it.
            event->ignore();
            m_model.setDebugEnabled(false);
            return true;
        }
    }
    if (m_debugPanel && watched == static_cast<QObject *>(m_debugPanel->windowHandle())
        && event->type() == QEvent::Expose && m_joinsAllDesktops && m_debugPanel->windowHandle()->isExposed()
        && !shownOnAllDesktops(m_debugPanel->windowHandle()))
        setShownOnAllDesktops(m_debugPanel->windowHandle(), true);
    return QObject::eventFilter(watched, event);
}

} // namespace brivane
