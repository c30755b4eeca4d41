#pragma once

#include <QByteArray>

struct xcb_connection_t;

namespace brivane {

// The screen grab's own connection to the X server. Qt's connection belongs to Qt: its GUI
// thread waits for replies on it while its event reader thread reads the same socket, and a
// third thread sending requests and waiting for replies there can leave the GUI thread
// waiting for a reply forever. The grab therefore talks to the server over this one, which
// only the grab's worker uses (one thread at a time). It is opened on first use, opened
// again after the server broke it, and closed when this object goes.
class XcbGrabConnection
{
public:
    XcbGrabConnection() = default;
    ~XcbGrabConnection();
    XcbGrabConnection(const XcbGrabConnection &) = delete;
    XcbGrabConnection &operator=(const XcbGrabConnection &) = delete;

    // The usable connection to `displayName`, opened now if needed (with the same
    // authorisation lookup as every X client); null when none can be opened.
    [[nodiscard]] xcb_connection_t *open(const QByteArray &displayName);

    // The display Qt's own connection went to (GUI thread): what Xlib resolved when Qt
    // opened it (also after -display), else the DISPLAY variable Qt reads.
    [[nodiscard]] static QByteArray qtDisplayName();

private:
    void close();

    xcb_connection_t *m_connection = nullptr;
};

} // namespace brivane
