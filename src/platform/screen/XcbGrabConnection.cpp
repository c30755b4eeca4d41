#include "platform/screen/XcbGrabConnection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

// Last: Xlib's macros would clash with the Qt headers.
#include <X11/Xlib.h>

namespace brivane {

XcbGrabConnection::~XcbGrabConnection()
{
    close();
}

xcb_connection_t *XcbGrabConnection::open(const QByteArray &displayName)
{
    if (m_connection != nullptr && xcb_connection_has_error(m_connection) == 0)
        return m_connection;
    close();
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    // xcb_connect never gives null: a failed connection is an object in the error state.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    m_connection = connection;
    return m_connection;
}

void XcbGrabConnection::close()
{
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

QByteArray XcbGrabConnection::qtDisplayName()
{
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr && x11->display() != nullptr)
        return QByteArray(XDisplayString(x11->display()));
    return qgetenv("DISPLAY");
}

} // namespace brivane
