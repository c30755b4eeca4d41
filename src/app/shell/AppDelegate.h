#pragma once

#include "app/shell/AppArguments.h"
#include "platform/hotkeys/GlobalHotKeys.h"
#include "platform/tray/StatusItem.h"

#include <QCoroTask>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;

class QSocketNotifier;
class QWidget;

namespace brivane {

class DebugPanelController;
class FloatingPanel;
class SessionModel;

// Owns the one session controller and the application's windows for the life of the
// process, registers the global shortcuts and runs the one quit routine every way of
// quitting goes through.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    struct Shortcut {
        int id;
        int key;
        GlobalHotKeys::Modifiers modifiers;
    };
    // Registered in this order.
    static const QList<Shortcut> &shortcuts();

    // `statusItem` defaults to the system tray; `terminate` ends the event loop
    // (QCoreApplication::quit by default).
    AppDelegate(const QStringList &arguments, std::unique_ptr<GlobalHotKeys> hotKeys,
        std::unique_ptr<StatusItem> statusItem = {}, std::unique_ptr<SessionModel> model = {},
        std::function<void()> terminate = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    [[nodiscard]] SessionModel &model() const { return *m_model; }
    [[nodiscard]] const AppArguments &arguments() const { return m_arguments; }
    [[nodiscard]] QMainWindow *workspace() const { return m_workspace.get(); }
    [[nodiscard]] FloatingPanel *panel() const { return m_panel.get(); }
    [[nodiscard]] DebugPanelController *debugController() const { return m_debugController.get(); }
    [[nodiscard]] GlobalHotKeys &hotKeys() const { return *m_hotKeys; }
    [[nodiscard]] StatusItem &statusItem() const { return *m_statusItem; }
    // The main menu (shown in the workspace window) and the status item's menu.
    [[nodiscard]] QMenuBar *mainMenu() const { return m_mainMenu; }
    [[nodiscard]] QMenu *statusMenu() const { return m_statusMenu.get(); }

    // Sets the icon, installs the menus and the status item, creates the windows, registers
    // the shortcuts, shows the workspace window and starts the demo when asked.
    void launch();

    // Brings the interview panel forward while a session is open (without taking the
    // focus), the workspace window otherwise.
    void show();
    // Ends the running interview; a second request while the end runs is ignored.
    void end();
    [[nodiscard]] bool endingInterview() const { return m_endingInterview; }

    // The one quit routine: at once when no session is open, busy or ending; otherwise
    // after the session has ended and its records are written. Repeated requests while a
    // deferred quit waits do nothing more.
    void requestQuit();
    [[nodiscard]] bool quitPending() const { return m_quitPending; }

    // Routes SIGTERM (and SIGINT, SIGHUP) to requestQuit through a self-pipe.
    void installSignalHandlers();

    // The user came back to the application: the screen access is checked again and the
    // account syncs.
    void applicationDidBecomeActive();

    // Sends an edit command ("cut", "copy", "paste", "selectAll") to the focused text of
    // whichever window has it; nothing when the focused widget has no such command.
    static void sendEditCommand(const char *command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installMenu();
    // The workspace window with its content, centred.
    void createWorkspace();
    // The floating interview panel with its content, centred.
    void createPanel();
    // The debug window docked beside the panel.
    void createDebugWindow();
    // The session's callbacks that switch between the workspace and the panel.
    void followInterviewTransitions();
    void installHotKeys();
    void minimizePanel();
    void startSmokeTest(const QString &directory);
    // The demo of the command line, once the account knows whether anyone is signed in;
    // a refusal is said on standard error.
    void startDemoWhenAccountIsKnown();
    void onHotKey(int id);
    void terminateNow();
    void applyAlwaysOnTop(bool value);
    QCoro::Task<void> endInterview();
    QCoro::Task<void> quitAfterSessionEnds();

    AppArguments m_arguments;
    std::unique_ptr<SessionModel> m_model;
    std::unique_ptr<GlobalHotKeys> m_hotKeys;
    // Declared before the item that shows it, so it outlives the item.
    std::unique_ptr<QMenu> m_statusMenu;
    std::unique_ptr<StatusItem> m_statusItem;
    std::function<void()> m_terminate;
    std::unique_ptr<QMainWindow> m_workspace;
    std::unique_ptr<FloatingPanel> m_panel;
    QPointer<QMenuBar> m_mainMenu;
    QList<QAction *> m_windowActions;
    std::unique_ptr<DebugPanelController> m_debugController;
    bool m_endingInterview = false;
    QSocketNotifier *m_signalNotifier = nullptr;
    bool m_quitPending = false;
    bool m_terminated = false;
};

} // namespace brivane
