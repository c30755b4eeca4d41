#pragma once

#include <QString>

#include <memory>

class QDeadlineTimer;
class QProcess;

namespace brivane::test {

// A window manager on the test X server for the life of the object: the one already running,
// or openbox started here and stopped again at the end. Tests of what the desktop does with
// our windows (closing, minimizing, desktops) need one; the plain test server has none.
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Why no window manager runs, or empty when one does.
    [[nodiscard]] const QString &unavailable() const { return m_unavailable; }

    // Whether a window manager has announced itself on the display.
    [[nodiscard]] static bool running();

private:
    // Whether the window manager started here manages a window mapped now, before `deadline`.
    [[nodiscard]] bool managesAWindow(const QDeadlineTimer &deadline);

    std::unique_ptr<QProcess> m_process;
    QString m_unavailable;
};

} // namespace brivane::test
