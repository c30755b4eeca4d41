#pragma once

#include "app/look/GlassContainer.h"

#include <QPointer>
#include <QWidget>

namespace brivane {

class WindowResizeFeedbackView;

// A frameless glass window that shows without taking the focus from the application the user
// is typing in: the interview panel (a normal top-level, so it keeps its taskbar entry) and
// the debug window (made with Qt::Tool). Its content sits in the glass container; the corner
// resize zones lie over the whole window, above the container's rounded clip.
class FloatingPanel : public QWidget
{
    Q_OBJECT

public:
    // Our own window levels (the debug window copies the panel's).
    static constexpr int normalLevel = 0;
    static constexpr int floatingLevel = 3;

    explicit FloatingPanel(Qt::WindowFlags extraFlags = {}, QWidget *parent = nullptr);

    // Hosts `content` in the glass container, replacing (and deleting) earlier content.
    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const;
    [[nodiscard]] GlassContainer *container() const { return m_container; }
    [[nodiscard]] WindowResizeFeedbackView *resizeZones() const { return m_resizeZones; }

    // Floating keeps the window above others (stays-on-top) and on every desktop; not
    // floating puts it back at the normal level on its own desktop. A visible window
    // changes in place, without being hidden or activated.
    void setFloating(bool floating);
    [[nodiscard]] bool isFloating() const { return m_floating; }
    [[nodiscard]] int level() const { return m_floating ? floatingLevel : normalLevel; }
    [[nodiscard]] bool joinsAllDesktops() const { return m_floating; }
    // What setFloating does to the window, for other top-level windows that follow a panel.
    static void applyFloating(QWidget &window, bool floating);

Q_SIGNALS:
    // The window went to the taskbar (true) or came back from it (false).
    void minimizedChanged(bool minimized);
    // The window manager asked to close the window (Alt+F4, the taskbar's "Close"). The
    // window stays; the owner decides what happens.
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<GlassContainer> m_container;
    WindowResizeFeedbackView *m_resizeZones = nullptr;
    bool m_floating = false;
    bool m_minimized = false;
};

} // namespace brivane
