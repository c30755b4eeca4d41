#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

namespace brivane {

class DebugPanelView;
class WindowResizeFeedbackView;
class SessionModel;

// Owns the debug window, a frameless tool window docked beside the interview panel. The
// window is made on its first show and kept (hidden) afterwards; while shown it is a child
// window of the panel, takes the panel's window level and re-docks whenever the panel
// moves, is resized or changes screen, or the debug window is resized. Every operation
// does nothing once the interview panel is gone. Main thread only.
class DebugPanelController : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize contentSize {440, 610};
    static constexpr QSize minimumSize {360, 340};
    // The window levels the application uses: normal and floating (always on top).
    static constexpr int normalLevel = 0;
    static constexpr int floatingLevel = 3;

    DebugPanelController(SessionModel &model, QWidget *interview, QObject *parent = nullptr);
    ~DebugPanelController() override;

    [[nodiscard]] QWidget *interview() const { return m_interview; }
    // Absent until first shown.
    [[nodiscard]] QWidget *debugPanel() const { return m_debugPanel; }
    [[nodiscard]] DebugPanelView *view() const { return m_view; }

    // Shows the debug window beside the panel (making it on first use), or hides it.
    void setVisible(bool visible);
    // Gives the debug window the panel's floating flag, window level and desktops (every
    // desktop while floating).
    void syncWindowLevel();
    [[nodiscard]] bool joinsAllDesktops() const { return m_joinsAllDesktops; }
    // Both windows exist and have the same level and floating flag.
    [[nodiscard]] bool matchesInterviewLevel() const;

    // Floating: the window stays above normal windows.
    [[nodiscard]] static bool isFloating(const QWidget &window);
    [[nodiscard]] static int windowLevel(const QWidget &window);
    // The panel's child windows: the debug window while it is attached.
    [[nodiscard]] static QList<QWidget *> childWindows(const QWidget &interview);

Q_SIGNALS:
    // The interview panel was minimized or restored; the application decides what the
    // debug window does then.
    void interviewMinimizedChanged(bool minimized);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPanel();
    void attach();
    void detach();
    // Re-docks both windows.
    void position();

    SessionModel &m_model;
    QPointer<QWidget> m_interview;
    // A child of the interview panel (so the window system keeps it with the panel), made
    // on the first show.
    QPointer<QWidget> m_debugPanel;
    DebugPanelView *m_view = nullptr;
    // Owned by the debug window.
    WindowResizeFeedbackView *m_resizeZones = nullptr;
    bool m_attached = false;
    bool m_joinsAllDesktops = false;
    // Guards against the move and resize events that position() itself causes.
    bool m_positioning = false;
};

} // namespace brivane
