#include "support/WindowManager.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace brivane::test {

bool WindowManager::running()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool found = false;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char *name = "_NET_SUPPORTING_WM_CHECK";
        auto *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, quint16(std::strlen(name)), name), nullptr);
        // The root names a check window that names itself, as long as the window manager lives.
        const auto checkWindow = [&](xcb_window_t window) -> xcb_window_t {
            auto *property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            xcb_window_t named = XCB_NONE;
            if (property != nullptr && xcb_get_property_value_length(property) >= int(sizeof(xcb_window_t)))
                named = *static_cast<const xcb_window_t *>(xcb_get_property_value(property));
            std::free(property);
            return named;
        };
        if (atom != nullptr && atom->atom != XCB_NONE) {
            const xcb_window_t check = checkWindow(root);
            found = check != XCB_NONE && checkWindow(check) == check;
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return found;
}

WindowManager::WindowManager()
{
    if (running())
        return;
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_unavailable = QStringLiteral("openbox is not installed (scripts/install-deps installs it)");
        return;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(openbox, {QStringLiteral("--sm-disable")});
    if (!m_process->waitForStarted()) {
        m_unavailable = QStringLiteral("openbox did not start");
        return;
    }
    // Windows mapped before it took the screen would still be adopted, but a test expects
    // the desktop's behaviour from its first step. It announces itself before it begins to
    // manage windows, and a window asked to map in between is never mapped at all: the wait
    // is for a window it has managed. On a busy computer that takes seconds.
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!running() && !deadline.hasExpired() && m_process->state() == QProcess::Running)
        QTest::qWait(20);
    if (!running())
        m_unavailable = QStringLiteral("openbox did not take the screen");
    else if (!managesAWindow(deadline))
        m_unavailable = QStringLiteral("openbox did not manage a window");
}

bool WindowManager::managesAWindow(const QDeadlineTimer &deadline)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char *name = "WM_STATE";
    auto *atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t wmState = atom != nullptr ? atom->atom : xcb_atom_t(XCB_NONE);
    std::free(atom);
    // A small window, gone again before the test's own windows come. It is asked to map
    // again and again, since the first requests may be among those that are lost.
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // The window manager marks a window it manages with WM_STATE.
    const auto managed = [&] {
        auto *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, probe, wmState, wmState, 0, 2), nullptr);
        const bool found = property != nullptr && xcb_get_property_value_length(property) > 0;
        std::free(property);
        return found;
    };
    bool found = false;
    while (!found && !deadline.hasExpired() && m_process->state() == QProcess::Running) {
        xcb_map_window(connection, probe);
        xcb_flush(connection);
        const QDeadlineTimer again(250);
        while (!(found = managed()) && !again.hasExpired())
            QTest::qWait(20);
    }
    xcb_destroy_window(connection, probe);
    xcb_disconnect(connection);
    return found;
}

WindowManager::~WindowManager()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

} // namespace brivane::test
