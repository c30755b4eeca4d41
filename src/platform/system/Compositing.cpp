/*
 * Tells whether a compositing manager runs, from the Qt platform name and, on X11, from whether
 * anyone owns the compositing selection for the display's screen.
 */
#include "platform/system/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace brivane {

namespace {

bool x11CompositingManagerRunning(xcb_connection_t *connection)
{
    // The screen number of DISPLAY ("host:display.screen"); 0 when it names none.
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    // For ":0.1" the dot lies after the colon and gives screen 1; for ":0", or a host name whose
    // dots all come before the colon, it stays 0.
    if (dot > display.lastIndexOf(':'))
        screen = std::atoi(display.constData() + dot + 1);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    // A missing reply counts as no compositor; both replies are released with free.
    const bool running = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return running;
}

} // namespace

bool compositingManagerRunning()
{
    const QString platform = QGuiApplication::platformName();
    // Any Wayland platform name, such as "wayland-egl", counts as compositing.
    if (platform.startsWith(QStringLiteral("wayland")))
        return true;
    if (platform != QStringLiteral("xcb"))
        return false;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    return x11CompositingManagerRunning(x11->connection());
}

} // namespace brivane
