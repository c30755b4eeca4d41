/*
 * Wires the application together: it owns the session model, the workspace window, the floating
 * interview panel, the debug window, the tray status item and the global hot keys. launch builds
 * the menu, windows and hot keys and shows the workspace. Session transitions arrive as callbacks
 * set on the model, which swap between the workspace and the panel. Every quit path shown here
 * ends in requestQuit, whether it comes from the menus, the tray, the workspace view, a window
 * close, a logout request, a POSIX signal or the smoke test. requestQuit ends a running session
 * first and then calls terminateNow, which acts only once.
 */
#include "app/shell/AppDelegate.h"

#include "app/account/CloudAccount.h"
#include "app/debug/DebugPanelController.h"
#include "app/debug/SmokeTest.h"
#include "app/look/Brand.h"
#include "app/panel/FloatingPanel.h"
#include "app/panel/InterviewPanelView.h"
#include "app/panel/InterviewWindowControls.h"
#include "app/panel/WindowDragHandle.h"
#include "app/session/SessionModel.h"
#include "app/shell/InterfaceFont.h"
#include "app/workspace/WorkspaceView.h"
#include "platform/tray/SystemTrayStatusItem.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace brivane {

namespace {

// Write end of the signal self-pipe; a signal handler may do nothing but write to it.
int signalPipe[2] = {-1, -1};

// Does only a single non-blocking write of one byte, whose value does not matter because the
// reader just drains the pipe. If the pipe is full, the byte is dropped rather than blocking
// inside the handler.
void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Centres the window's current size in the primary screen's available area, so it has to run after
// resize. For example, an area centre of (960,520) and a 1040×780 window give a top-left of
// (440,130).
void centreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace

const QList<AppDelegate::Shortcut> &AppDelegate::shortcuts()
{
    using Modifier = GlobalHotKeys::Modifier;
    // These ids are the numbers onHotKey switches on: 1 asks for a hint, 2 rereads the screen and
    // 3 requests an insight.
    static const QList<Shortcut> table = {
        {1, Qt::Key_Space, Modifier::Alt},
        {2, Qt::Key_Space, Modifier::Alt | Modifier::Shift},
        {3, Qt::Key_Space, Modifier::Alt | Modifier::Super},
    };
    return table;
}

// Each dependency can be injected; missing ones default to a SessionModel, the tray status item
// and QCoreApplication::quit. The default model gets !smokeTest, so a smoke-test run does not load
// the local workspace.
AppDelegate::AppDelegate(const QStringList &arguments, std::unique_ptr<GlobalHotKeys> hotKeys,
    std::unique_ptr<StatusItem> statusItem, std::unique_ptr<SessionModel> model, std::function<void()> terminate,
    QObject *parent)
    : QObject(parent)
    , m_arguments(AppArguments::parse(arguments))
    , m_model(model ? std::move(model) : std::make_unique<SessionModel>(!m_arguments.smokeTest))
    , m_hotKeys(std::move(hotKeys))
    , m_statusItem(statusItem ? std::move(statusItem) : std::make_unique<SystemTrayStatusItem>())
    , m_terminate(terminate ? std::move(terminate) : [] { QCoreApplication::quit(); })
{
    connect(m_hotKeys.get(), &GlobalHotKeys::activated, this, &AppDelegate::onHotKey);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Closing the last window does not quit; quitting goes through requestQuit so that a
        // running session can end first.
        gui->setQuitOnLastWindowClosed(false);
        // Logout: the session manager asks us to save; the quit routine ends the session
        // and writes its records.
        connect(gui, &QGuiApplication::commitDataRequest, this, [this] { requestQuit(); });
        // Each time the application becomes active, it rechecks screen permission and asks the
        // account to sync.
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
    }
}

AppDelegate::~AppDelegate()
{
    // Dispositions return to the default only if installSignalHandlers actually installed them.
    if (m_signalNotifier != nullptr) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    }
}

// The menu comes first because createWorkspace hands over m_mainMenu and both windows copy
// m_windowActions. The panel precedes the debug window, which docks beside it, and the hot keys
// come last so their unavailability can reach the panel's view.
void AppDelegate::launch()
{
    useInterfaceFont();
    Brand::loadResources();
    QApplication::setWindowIcon(QIcon(Brand::resource(QStringLiteral("brivane"), QStringLiteral("svg"))));
    installMenu();

    createWorkspace();
    createPanel();
    createDebugWindow();
    followInterviewTransitions();

    installHotKeys();

    m_workspace->show();
    m_workspace->raise();
    m_workspace->activateWindow();

    if (m_arguments.demo) {
        startDemoWhenAccountIsKnown();
    }
    // The smoke test waits for a later event-loop turn, after launch has returned and the
    // workspace has been shown.
    if (m_arguments.smokeTestDirectory) {
        QTimer::singleShot(0, this, [this, directory = *m_arguments.smokeTestDirectory] { startSmokeTest(directory); });
    }
}

void AppDelegate::startDemoWhenAccountIsKnown()
{
    CloudAccount &account = m_model->account();
    // With no persistent workspace, or with the account state already known, the demo decision is
    // made immediately.
    if (m_model->persistentWorkspace() && (account.loading() || account.restoringSession())) {
        // The stored sign-in is read from the keyring, and renewed when it expired, after
        // launch; until then the demo would be refused for a signed-in user too.
        auto *waiting = new QObject(this);
        // done stops a second start if both signals fire before deleteLater has taken effect.
        auto done = std::make_shared<bool>(false);
        // Each signal re-checks the state and ignores it while the account is still loading or
        // restoring; the successful pass re-enters this function, which may wait again.
        const auto retry = [this, waiting, done] {
            const CloudAccount &known = m_model->account();
            if (*done || known.loading() || known.restoringSession())
                return;
            *done = true;
            // Deleting the context object disconnects both retry connections.
            waiting->deleteLater();
            startDemoWhenAccountIsKnown();
        };
        connect(&account, &CloudAccount::loaded, waiting, retry);
        connect(&account, &CloudAccount::restoringSessionChanged, waiting, retry);
        return;
    }
    // A non-empty refusal goes only to standard error, and the demo stays off.
    const QString refusal = m_model->demoRefusal();
    if (!refusal.isEmpty()) {
        std::fputs(qPrintable(QStringLiteral("brivane: --demo was not started. ") + refusal + u'\n'), stderr);
        std::fflush(stderr);
        return;
    }
    m_model->startDemo();
}

void AppDelegate::createWorkspace()
{
    m_workspace = std::make_unique<QMainWindow>();
    m_workspace->setWindowTitle(QStringLiteral("brivane · Technical Preview"));
    // The workspace window takes ownership of the menu bar.
    m_workspace->setMenuBar(m_mainMenu);
    // The workspace window's content.
    auto *workspaceView = new WorkspaceView(*m_model, QStringLiteral("Prepare"));
    connect(workspaceView, &WorkspaceView::quitRequested, this, &AppDelegate::requestQuit);
    m_workspace->setCentralWidget(workspaceView);
    m_workspace->resize(1040, 780);
    m_workspace->setMinimumSize(950, 700);
    // Adding the shared actions lets their shortcuts fire while this window has focus.
    m_workspace->addActions(m_windowActions);
    // The filter is what lets eventFilter see this window's Close events.
    m_workspace->installEventFilter(this);
    centreOnScreen(m_workspace.get());
}

void AppDelegate::createPanel()
{
    m_panel = std::make_unique<FloatingPanel>();
    m_panel->setWindowTitle(QStringLiteral("brivane · Interview"));
    m_panel->resize(940, 610);
    m_panel->setMinimumSize(700, 400);
    m_panel->addActions(m_windowActions);
    connect(m_panel.get(), &FloatingPanel::closeRequested, this, [this] {
        // The window manager's close (Alt+F4, the taskbar's "Close") must not take the panel
        // off screen while the session records: it goes to the taskbar instead.
        if (m_model->active())
            minimizePanel();
        else
            m_panel->hide();
    });
    // The callbacks handed to the panel view hold a QPointer, so calls arriving after the delegate
    // is gone do nothing.
    QPointer<AppDelegate> self(this);
    const auto onClose = [self] {
        if (self)
            self->end();
    };
    const auto onMinimize = [self] {
        if (self)
            self->minimizePanel();
    };
    // The interview panel's content.
    InterviewPanelServices panelServices;
    // The window controls and drag handle are passed as factories, and the view decides when to
    // build them.
    panelServices.windowControls = [](std::function<void()> close, std::function<void()> minimize) -> QWidget * {
        return new InterviewWindowControls(std::move(close), std::move(minimize));
    };
    panelServices.dragHandle = []() -> QWidget * { return new WindowDragHandle; };
    m_panel->setContent(new InterviewPanelView(*m_model, onClose, onMinimize, std::move(panelServices)));
    centreOnScreen(m_panel.get());
}

void AppDelegate::createDebugWindow()
{
    // Debug window: docked beside the panel; shown while Debug is on during a session,
    // hidden while the panel is minimized.
    m_debugController = std::make_unique<DebugPanelController>(*m_model, m_panel.get());
    QPointer<AppDelegate> self(this);
    // The debug window shows only when it is requested, a session is active and the panel is not
    // minimized.
    m_model->onDebugVisibilityChange = [self](bool visible) {
        if (self && self->m_debugController)
            self->m_debugController->setVisible(visible && self->m_model->active() && !self->m_panel->isMinimized());
    };
    // When the panel is restored, the debug window returns only if debug is still enabled and a
    // session is still running.
    connect(m_debugController.get(), &DebugPanelController::interviewMinimizedChanged, this, [this](bool minimized) {
        m_debugController->setVisible(!minimized && m_model->active() && m_model->debugEnabled());
    });
}

void AppDelegate::followInterviewTransitions()
{
    QPointer<AppDelegate> self(this);
    m_model->onAlwaysOnTopChange = [self](bool value) {
        if (self) {
            self->applyAlwaysOnTop(value);
        }
    };
    m_model->onEnterInterview = [self] {
        if (!self) {
            return;
        }
        // Always-on-top is switched off, and show() then picks the panel only if the model already
        // reports an active session.
        self->m_model->setAlwaysOnTop(false);
        self->m_workspace->hide();
        self->show();
    };
    m_model->onLeaveInterview = [self] {
        if (!self) {
            return;
        }
        // Debug is turned off first, and a minimized panel is restored to normal before being
        // hidden.
        self->m_model->setDebugEnabled(false);
        if (self->m_panel->isMinimized()) {
            self->m_panel->showNormal();
        }
        self->m_panel->hide();
        self->m_workspace->show();
        self->m_workspace->raise();
        self->m_workspace->activateWindow();
    };
}

void AppDelegate::installMenu()
{
    // Application menu. The actions also live on both windows, so their keys work in the
    // frameless panel too.
    // Menus made by the bar stay popups; a menu merely parented to it would be drawn
    // inside it as a child widget.
    m_mainMenu = new QMenuBar;
    auto *application = m_mainMenu->addMenu(QStringLiteral("brivane"));
    auto *showWindow = application->addAction(QStringLiteral("Show brivane"));
    // Ctrl+0 and the platform Quit key work application-wide, whichever window has focus.
    showWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    showWindow->setShortcutContext(Qt::ApplicationShortcut);
    connect(showWindow, &QAction::triggered, this, &AppDelegate::show);
    application->addSeparator();
    auto *quit = application->addAction(QStringLiteral("Quit brivane"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &AppDelegate::requestQuit);
    m_windowActions = {showWindow, quit};

    auto *edit = m_mainMenu->addMenu(QStringLiteral("Edit"));
    struct EditCommand {
        const char *title;
        const char *command;
        QKeySequence::StandardKey key;
    };
    static constexpr EditCommand editCommands[] = {
        {"Cut", "cut", QKeySequence::Cut},
        {"Copy", "copy", QKeySequence::Copy},
        {"Paste", "paste", QKeySequence::Paste},
        {"Select All", "selectAll", QKeySequence::SelectAll},
    };
    for (const EditCommand &command : editCommands) {
        auto *action = edit->addAction(QString::fromLatin1(command.title));
        action->setShortcut(command.key);
        // Edit actions are window shortcuts, so the copy attached to each window fires for that
        // window.
        action->setShortcutContext(Qt::WindowShortcut);
        // Each action calls the named slot on the focused widget; for example, "copy" becomes a
        // call to copy() when that widget has one.
        connect(action, &QAction::triggered, this, [name = command.command] { sendEditCommand(name); });
        m_windowActions.append(action);
    }

    // Status item.
    m_statusMenu = std::make_unique<QMenu>();
    connect(m_statusMenu->addAction(QStringLiteral("Show brivane")), &QAction::triggered, this, &AppDelegate::show);
    connect(m_statusMenu->addAction(QStringLiteral("End interview")), &QAction::triggered, this, &AppDelegate::end);
    m_statusMenu->addSeparator();
    connect(m_statusMenu->addAction(QStringLiteral("Quit")), &QAction::triggered, this, &AppDelegate::requestQuit);
    m_statusItem->install(Brand::menuIcon(), QStringLiteral("brivane"), m_statusMenu.get());
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Returning the base result lets the close proceed after requestQuit has started.
    if (watched == m_workspace.get() && event->type() == QEvent::Close && !m_statusItem->visible()) {
        // Without a tray icon nothing could bring a hidden workspace window back, so closing
        // it quits, as a window without one does on this desktop; a running session ends first.
        requestQuit();
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::sendEditCommand(const char *command)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus == nullptr)
        return;
    const QByteArray signature = QByteArray(command) + "()";
    // The signature check, for example "selectAll()", silently skips focus widgets that lack the
    // slot.
    if (focus->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(focus, command, Qt::DirectConnection);
}

void AppDelegate::applicationDidBecomeActive()
{
    m_model->checkScreenPermission();
    m_model->account().requestSync();
}

void AppDelegate::minimizePanel()
{
    // Only an active session minimizes the panel; otherwise the call does nothing.
    if (m_model->active() && !m_panel->isMinimized())
        m_panel->showMinimized();
}

void AppDelegate::startSmokeTest(const QString &directory)
{
    // Renders the main screens into the folder given, writes its report and quits.
    QPointer<AppDelegate> self(this);
    // The quit callback holds a QPointer, so a test that finishes after the delegate is gone does
    // nothing.
    SmokeTest::start({m_model.get(), m_workspace.get(), m_panel.get(), m_debugController.get(),
                         [self] {
                             if (self)
                                 self->requestQuit();
                         }},
        directory, m_arguments.checkSystemAudio);
}

void AppDelegate::show()
{
    // During a session, "Show" brings up the panel rather than the workspace; the panel is raised
    // but not activated.
    if (m_model->active()) {
        if (m_panel->isMinimized()) {
            m_panel->showNormal();
        }
        m_panel->show();
        m_panel->raise();
        return;
    }
    m_workspace->show();
    m_workspace->raise();
    m_workspace->activateWindow();
}

void AppDelegate::end()
{
    // The flag keeps repeated "End interview" clicks from starting a second endSession; the
    // coroutine clears it when that call completes.
    if (m_endingInterview) {
        return;
    }
    m_endingInterview = true;
    QCoro::Task<void> ending = endInterview();
    Q_UNUSED(ending);
}

QCoro::Task<void> AppDelegate::endInterview()
{
    // Guarded because the delegate may be destroyed while endSession is awaited.
    QPointer<AppDelegate> self(this);
    QCoro::Task<void> ending = m_model->endSession();
    co_await std::move(ending);
    if (self) {
        self->m_endingInterview = false;
    }
}

void AppDelegate::applyAlwaysOnTop(bool value)
{
    // May be called before the panel exists, in which case it does nothing; otherwise the debug
    // window follows the panel's window level.
    if (m_panel == nullptr) {
        return;
    }
    m_panel->setFloating(value);
    if (m_debugController) {
        m_debugController->syncWindowLevel();
    }
}

void AppDelegate::installHotKeys()
{
    QList<int> unavailable;
    for (const Shortcut &shortcut : shortcuts()) {
        const int status = m_hotKeys->registerHotKey(shortcut.id, shortcut.key, shortcut.modifiers);
        // A non-zero status means the key was not registered; the id is collected and the status
        // code is logged.
        if (status != 0) {
            unavailable.append(shortcut.id);
            m_model->log(QStringLiteral("Shortcut %1 unavailable (%2); menu fallback remains available")
                             .arg(shortcut.id)
                             .arg(status));
        }
    }
    // The panel stops advertising keys that do nothing.
    if (auto *view = qobject_cast<InterviewPanelView *>(m_panel->content()))
        view->setUnavailableShortcuts(unavailable);
}

void AppDelegate::onHotKey(int id)
{
    // The action runs after the notification has returned, and decides from the session's
    // state at that moment.
    QTimer::singleShot(0, this, [this, id] {
        // Hot keys do nothing while no session is active or while it is paused.
        if (!m_model->active() || m_model->paused()) {
            return;
        }
        switch (id) {
        case 1:
            m_model->requestHint(QStringLiteral("User requested a prompt"));
            break;
        case 2: {
            // The read reports its own outcome in the session's status.
            [[maybe_unused]] auto reading = m_model->refreshScreen();
            break;
        }
        case 3:
            m_model->requestInsight();
            break;
        default:
            break;
        }
    });
}

void AppDelegate::requestQuit()
{
    // Further quit requests while waiting, or after termination, are ignored.
    if (m_quitPending || m_terminated) {
        return;
    }
    // With no session running, busy or ending, quitting is immediate; otherwise the session is
    // ended first.
    if (!m_model->active() && !m_model->busy() && !m_model->endingSession()) {
        terminateNow();
        return;
    }
    m_quitPending = true;
    QCoro::Task<void> quitting = quitAfterSessionEnds();
    Q_UNUSED(quitting);
}

QCoro::Task<void> AppDelegate::quitAfterSessionEnds()
{
    QPointer<AppDelegate> self(this);
    QCoro::Task<void> ending = m_model->endSession();
    co_await std::move(ending);
    if (self) {
        self->terminateNow();
    }
}

void AppDelegate::terminateNow()
{
    // Runs once: it flushes the workspace, releases the global hot keys and then calls the
    // terminate callback.
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    m_quitPending = false;
    m_model->flushWorkspace();
    m_hotKeys->unregisterAll();
    m_terminate();
}

void AppDelegate::installSignalHandlers()
{
    if (m_signalNotifier != nullptr) {
        return;
    }
    // The pipe is created at most once per process and reused afterwards; if creating it fails, no
    // handler is installed and the signals keep their previous action.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Draining every pending byte collapses several signals into one requestQuit, which
        // ignores repeats anyway.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) { }
        requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of letting them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace brivane
