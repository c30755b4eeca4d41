#include "app/shell/AppDelegate.h"

#include "app/debug/DebugPanelController.h"
#include "app/debug/SmokeTest.h"
#include "app/session/SessionModel.h"
#include "app/workspace/WorkspaceView.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace brivane {

namespace {

// Write end of the signal self-pipe; a signal handler may do nothing but write to it.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

const QList<AppDelegate::Shortcut> &AppDelegate::shortcuts()
{
    using Modifier = GlobalHotKeys::Modifier;
    static const QList<Shortcut> table = {
        {1, Qt::Key_Space, Modifier::Alt},
        {2, Qt::Key_Space, Modifier::Alt | Modifier::Shift},
        {3, Qt::Key_Space, Modifier::Alt | Modifier::Super},
    };
    return table;
}

AppDelegate::AppDelegate(const QStringList &arguments, std::unique_ptr<GlobalHotKeys> hotKeys,
    std::unique_ptr<SessionModel> model, std::function<void()> terminate, QObject *parent)
    : QObject(parent)
    , m_arguments(AppArguments::parse(arguments))
    , m_model(model ? std::move(model) : std::make_unique<SessionModel>(!m_arguments.smokeTest))
    , m_hotKeys(std::move(hotKeys))
    , m_terminate(terminate ? std::move(terminate) : [] { QCoreApplication::quit(); })
{
    connect(m_hotKeys.get(), &GlobalHotKeys::activated, this, &AppDelegate::onHotKey);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        gui->setQuitOnLastWindowClosed(false);
        // Logout: the session manager asks us to save; the quit routine ends the session
        // and writes its records.
        connect(gui, &QGuiApplication::commitDataRequest, this, [this] { requestQuit(); });
    }
}

AppDelegate::~AppDelegate()
{
    if (m_signalNotifier != nullptr) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    }
}

void AppDelegate::launch()
{
    auto workspace = std::make_unique<WorkspaceView>(*m_model, QStringLiteral("Prepare"));
    connect(workspace.get(), &WorkspaceView::quitRequested, this, &AppDelegate::requestQuit);
    m_workspace = std::move(workspace);
    m_workspace->setWindowTitle(QStringLiteral("brivane · Technical Preview"));
    m_workspace->resize(1040, 780);
    m_workspace->setMinimumSize(950, 700);
    auto *quit = new QAction(m_workspace.get());
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &AppDelegate::requestQuit);
    m_workspace->addAction(quit);

    // Frameless and shown without activation, so that the application the user types
    // in keeps the focus; a normal top-level (not a tool window) keeps its taskbar entry.
    m_panel = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_panel->setWindowTitle(QStringLiteral("brivane · Interview"));
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    m_panel->resize(940, 610);
    m_panel->setMinimumSize(700, 400);
    m_panel->addAction(quit);

    QPointer<AppDelegate> self(this);

    // Debug window: docked beside the panel; shown while Debug is on during a session,
    // hidden while the panel is minimized.
    m_debugController = std::make_unique<DebugPanelController>(*m_model, m_panel.get());
    m_model->onDebugVisibilityChange = [self](bool visible) {
        if (self && self->m_debugController)
            self->m_debugController->setVisible(visible && self->m_model->active() && !self->m_panel->isMinimized());
    };
    connect(m_debugController.get(), &DebugPanelController::interviewMinimizedChanged, this, [this](bool minimized) {
        m_debugController->setVisible(!minimized && m_model->active() && m_model->debugEnabled());
    });

    m_model->onAlwaysOnTopChange = [self](bool value) {
        if (self) {
            self->applyAlwaysOnTop(value);
        }
    };
    m_model->onEnterInterview = [self] {
        if (!self) {
            return;
        }
        self->m_model->setAlwaysOnTop(false);
        self->m_workspace->hide();
        self->show();
    };
    m_model->onLeaveInterview = [self] {
        if (!self) {
            return;
        }
        self->m_model->setDebugEnabled(false);
        if (self->m_panel->isMinimized()) {
            self->m_panel->showNormal();
        }
        self->m_panel->hide();
        self->m_workspace->show();
        self->m_workspace->raise();
        self->m_workspace->activateWindow();
    };

    installHotKeys();

    m_workspace->show();
    m_workspace->raise();
    m_workspace->activateWindow();

    if (m_arguments.demo) {
        m_model->startDemo();
    }

    // Self-test: renders the main screens into the folder given, writes its report and quits.
    if (m_arguments.smokeTestDirectory) {
        SmokeTest::start({m_model.get(), m_workspace.get(), m_panel.get(), m_debugController.get(),
                             [self] {
                                 if (self)
                                     self->requestQuit();
                             }},
            *m_arguments.smokeTestDirectory, m_arguments.checkSystemAudio);
    }
}

void AppDelegate::show()
{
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
    if (m_endingInterview) {
        return;
    }
    m_endingInterview = true;
    QCoro::Task<void> ending = endInterview();
    Q_UNUSED(ending);
}

QCoro::Task<void> AppDelegate::endInterview()
{
    QPointer<AppDelegate> self(this);
    QCoro::Task<void> ending = m_model->endSession();
    co_await std::move(ending);
    if (self) {
        self->m_endingInterview = false;
    }
}

void AppDelegate::applyAlwaysOnTop(bool value)
{
    if (m_panel == nullptr) {
        return;
    }
    // Changing a window flag hides the window; a visible panel is shown again in place.
    const bool visible = m_panel->isVisible();
    m_panel->setWindowFlag(Qt::WindowStaysOnTopHint, value);
    if (visible) {
        m_panel->show();
    }
    if (m_debugController) {
        m_debugController->syncWindowLevel();
    }
}

void AppDelegate::installHotKeys()
{
    for (const Shortcut &shortcut : shortcuts()) {
        const int status = m_hotKeys->registerHotKey(shortcut.id, shortcut.key, shortcut.modifiers);
        if (status != 0) {
            m_model->log(QStringLiteral("Shortcut %1 unavailable (%2); menu fallback remains available")
                             .arg(shortcut.id)
                             .arg(status));
        }
    }
}

void AppDelegate::onHotKey(int id)
{
    // The action runs after the notification has returned, and decides from the session's
    // state at that moment.
    QTimer::singleShot(0, this, [this, id] {
        if (!m_model->active() || m_model->paused()) {
            return;
        }
        if (id == 1) {
            m_model->requestHint(QStringLiteral("User requested a prompt"));
        }
        // Shortcuts 2 (read the screen once) and 3 (deeper insight) act once the session
        // controller offers those operations.
    });
}

void AppDelegate::requestQuit()
{
    if (m_quitPending || m_terminated) {
        return;
    }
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
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) { }
        requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace brivane
