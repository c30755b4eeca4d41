/*
 * Reads and sets whether an X11 window is kept on every virtual desktop, talking to the X server
 * through the xcb connection Qt already holds. Small helpers intern atoms and read properties;
 * each frees its reply with std::free and turns a failed request into XCB_NONE, an empty list or
 * no value. The setter looks up three atoms. It then sends EWMH client messages to the root window
 * when the window is mapped, or rewrites the window's own properties when it is not. The getter
 * reads the same two properties. Both do nothing outside the xcb platform.
 */
#include "platform/system/AllDesktops.h"

#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace brivane {

namespace {

// xcb replies are allocated with malloc and must be released with free.
struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *x11Connection()
{
    // Without the xcb platform there is no X connection to use.
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // Passing 0 for only_if_exists makes the server create the atom when it is missing.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

QList<xcb_atom_t> states(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmState)
{
    QList<xcb_atom_t> atoms;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, so it is divided by the 4-byte size of an atom.
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            atoms.append(data[i]);
    }
    return atoms;
}

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // The root of the window's screen, where the EWMH client messages are sent.
    return geometry ? geometry->root : xcb_window_t(XCB_NONE);
}

bool mapped(xcb_connection_t *connection, xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    // An unviewable window (mapped under an unmapped parent) also counts as mapped.
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// _NET_WM_DESKTOP's value for a window on every desktop.
constexpr quint32 allDesktops = 0xFFFFFFFF;

std::optional<quint32> cardinal(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // Only a 32-bit CARDINAL holding at least 4 bytes gives a value.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL
        || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

std::optional<quint32> desktopOf(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmDesktop)
{
    return netWmDesktop == XCB_NONE ? std::nullopt : cardinal(connection, window, netWmDesktop);
}

quint32 currentDesktop(xcb_connection_t *connection, xcb_window_t root)
{
    // Desktop 0 when the root does not say which one is current.
    return cardinal(connection, root, atom(connection, "_NET_CURRENT_DESKTOP")).value_or(0);
}

} // namespace

void setShownOnAllDesktops(QWindow *window, bool shown)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return;
    // winId() makes Qt create the native window if it has none yet, so the unmapped path can still
    // write properties.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t netWmState = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t netWmDesktop = atom(connection, "_NET_WM_DESKTOP");
    // If any of the three atoms is missing, nothing is changed.
    if (netWmState == XCB_NONE || sticky == XCB_NONE || netWmDesktop == XCB_NONE)
        return;
    // Window managers differ in which of the two they honour (openbox knows only the
    // desktop number), so both are asked for.
    const xcb_window_t root = rootOf(connection, id);

    if (mapped(connection, id)) {
        // A mapped window's state belongs to the window manager: ask it (EWMH client messages;
        // source 1 = an application).
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = netWmState;
        message.data.data32[0] = shown ? 1 : 0; // add or remove
        message.data.data32[1] = sticky;
        // No second state is changed by this message.
        message.data.data32[2] = 0;
        message.data.data32[3] = 1;
        const auto send = [&] {
            // The message goes to the root with propagate 0 and the substructure masks that EWMH
            // requires, so that the window manager receives it.
            xcb_send_event(connection, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char *>(&message));
        };
        send();
        message.type = netWmDesktop;
        // Clears the state message's fields before the same event is reused.
        message.data = {};
        // There is no message that only removes "all desktops", so the window is moved to the
        // current desktop instead; data32[1] = 1 marks the source as an application.
        message.data.data32[0] = shown ? allDesktops : currentDesktop(connection, root);
        message.data.data32[1] = 1;
        send();
        xcb_flush(connection);
        return;
    }
    // A window manager reads the properties when it maps the window; Qt keeps atoms it does
    // not manage when it writes its own states at the next show.
    QList<xcb_atom_t> atoms = states(connection, id, netWmState);
    // Removing first keeps the list free of duplicates and leaves the other states in place.
    atoms.removeAll(sticky);
    if (shown)
        atoms.append(sticky);
    xcb_change_property(
        connection, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32, quint32(atoms.size()), atoms.constData());
    if (shown)
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, id, netWmDesktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    else if (desktopOf(connection, id, netWmDesktop) == allDesktops)
        xcb_delete_property(connection, id, netWmDesktop);
    // Sends the buffered requests now, since nothing here waits for a reply.
    xcb_flush(connection);
}

bool shownOnAllDesktops(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t netWmState = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t netWmDesktop = atom(connection, "_NET_WM_DESKTOP");
    // Either property is enough, matching the two that the setter writes.
    return states(connection, id, netWmState).contains(sticky)
        || desktopOf(connection, id, netWmDesktop) == allDesktops;
}

} // namespace brivane
