/*
 * Opens its own X connection in the constructor; if that fails, each method does nothing or
 * answers NoDisplayStatus. registerHotKey maps the Qt key to a keysym and then to every keycode
 * producing it. It grabs each keycode under each lock variant and records the grab under the id
 * only if all grabs succeed. readEvents runs from the socket notifier and after each registration.
 * It drains the event queue, drops auto-repeat presses, matches the remaining presses against the
 * recorded grabs and emits activated for each match once the queue is empty.
 */
#include "platform/hotkeys/XcbGlobalHotKeys.h"

#include <QChar>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <optional>

namespace brivane {

namespace {

// Lock states that must not change whether a chord matches.
constexpr quint16 lockVariants[] = {
    0,
    XCB_MOD_MASK_LOCK,
    XCB_MOD_MASK_2,
    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2,
};

// Only these four modifiers take part in matching. Lock bits and other modifier bits in an event's
// state are masked off, so a press with Caps Lock on compares equal to the grabbed chord.
constexpr quint16 chordMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

quint16 xModifiers(GlobalHotKeys::Modifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers.testFlag(GlobalHotKeys::Modifier::Alt)) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers.testFlag(GlobalHotKeys::Modifier::Shift)) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers.testFlag(GlobalHotKeys::Modifier::Super)) {
        mask |= XCB_MOD_MASK_4;
    }
    if (modifiers.testFlag(GlobalHotKeys::Modifier::Control)) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    return mask;
}

// Printable Qt keys carry their Latin-1 code, which is also the X keysym of the
// unshifted key (letters in lower case).
std::optional<xcb_keysym_t> keysymFor(int key)
{
    // Only printable ASCII from space to tilde passes. For example, Qt::Key_A (0x41) becomes
    // keysym 0x61, the lower-case letter.
    if (key < 0x20 || key > 0x7e) {
        return std::nullopt;
    }
    return xcb_keysym_t(QChar(key).toLower().unicode());
}

} // namespace

XcbGlobalHotKeys::XcbGlobalHotKeys(QObject *parent)
    : GlobalHotKeys(parent)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so it is disconnected here.
    // m_connection stays null, which connected() reports.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    // Grabs go on the root window of the first screen in the server's setup.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_keySymbols = xcb_key_symbols_alloc(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XcbGlobalHotKeys::readEvents);
}

XcbGlobalHotKeys::~XcbGlobalHotKeys()
{
    // Nothing was allocated when the connection failed.
    if (m_connection == nullptr) {
        return;
    }
    // Runs while the connection is still open, since ungrab sends its requests over it.
    unregisterAll();
    delete m_notifier;
    xcb_key_symbols_free(m_keySymbols);
    xcb_disconnect(m_connection);
}

int XcbGlobalHotKeys::registerHotKey(int id, int key, Modifiers modifiers)
{
    if (m_connection == nullptr) {
        return NoDisplayStatus;
    }
    // The old chord is released first, so a re-registration that fails leaves the id with no chord
    // at all.
    unregisterHotKey(id);
    const std::optional<xcb_keysym_t> keysym = keysymFor(key);
    if (!keysym) {
        return NoKeyStatus;
    }
    Grab grab;
    grab.modifiers = xModifiers(modifiers);
    // The returned array ends at XCB_NO_SYMBOL and is freed here. A keysym reachable from several
    // keys yields several keycodes; duplicates are dropped so each keycode is grabbed once.
    if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_keySymbols, *keysym); codes != nullptr) {
        for (const xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code) {
            if (!grab.keycodes.contains(*code)) {
                grab.keycodes.append(*code);
            }
        }
        std::free(codes);
    }
    // The keysym is on no key of the current layout.
    if (grab.keycodes.isEmpty()) {
        return NoKeyStatus;
    }

    QList<xcb_void_cookie_t> cookies;
    for (const quint8 keycode : std::as_const(grab.keycodes)) {
        // One keycode gives four grabs: the chord alone, with Lock, with Mod2, and with both. Two
        // keycodes give eight checked requests.
        for (const quint16 lock : lockVariants) {
            cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, quint16(grab.modifiers | lock), keycode,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    int status = 0;
    // All grabs are sent before any is checked, so the waits overlap. Only the first error code is
    // kept, and each error reply is freed.
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie); error != nullptr) {
            if (status == 0) {
                status = error->error_code;
            }
            std::free(error);
        }
    }
    if (status != 0) {
        // Part of the chord may be ours (another program holds only one lock variant):
        // give all of it back so that the shortcut is either whole or absent.
        ungrab(grab);
        return status;
    }
    m_grabs.insert(id, grab);
    // Replies may have queued events while we waited for the checks.
    readEvents();
    return 0;
}

void XcbGlobalHotKeys::unregisterHotKey(int id)
{
    if (m_connection == nullptr) {
        return;
    }
    const auto found = m_grabs.constFind(id);
    if (found == m_grabs.constEnd()) {
        return;
    }
    // The grab is copied before erasing, because erasing invalidates the iterator.
    const Grab grab = *found;
    m_grabs.erase(found);
    ungrab(grab);
}

void XcbGlobalHotKeys::unregisterAll()
{
    // Iterates over a copy of the keys, because unregisterHotKey erases from m_grabs.
    const QList<int> ids = m_grabs.keys();
    for (const int id : ids) {
        unregisterHotKey(id);
    }
}

void XcbGlobalHotKeys::ungrab(const Grab &grab)
{
    for (const quint8 keycode : grab.keycodes) {
        for (const quint16 lock : lockVariants) {
            xcb_ungrab_key(m_connection, keycode, m_root, quint16(grab.modifiers | lock));
        }
    }
    // Ungrab requests are unchecked and only queued; the flush sends them now.
    xcb_flush(m_connection);
}

void XcbGlobalHotKeys::readEvents()
{
    QList<int> pressed;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // Masking the top bit treats events sent by another client the same as ones from the
        // server.
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE) {
            const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
            // The release is kept with only the chord modifiers, for comparison with the next
            // press.
            m_lastRelease = KeyRelease {release->detail, release->time, quint16(release->state & chordMask)};
        } else if (type == XCB_KEY_PRESS) {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // A held key repeats as a release and a press of the same key with the same time
            // stamp and modifiers; one press of the chord is one action.
            const bool repeat = m_lastRelease && m_lastRelease->keycode == press->detail
                && m_lastRelease->time == press->time && m_lastRelease->modifiers == (press->state & chordMask);
            // Any press clears the remembered release, so only a release followed directly by a
            // press can count as a repeat.
            m_lastRelease.reset();
            if (repeat) {
                ++m_repeatsIgnored;
                std::free(event);
                continue;
            }
            const quint16 state = press->state & chordMask;
            for (auto grab = m_grabs.constBegin(); grab != m_grabs.constEnd(); ++grab) {
                // An id fires only when the masked state equals its modifiers exactly. For
                // example, a Control+Space grab does not fire for Control+Shift+Space.
                if (grab->modifiers == state && grab->keycodes.contains(press->detail)) {
                    pressed.append(grab.key());
                }
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            // Later registrations see the new layout; grabs already made keep their old keycodes.
            xcb_refresh_keyboard_mapping(m_keySymbols, reinterpret_cast<xcb_mapping_notify_event_t *>(event));
        }
        std::free(event);
    }
    // Emitted after the queue is drained: a receiver may register or unregister.
    for (const int id : std::as_const(pressed)) {
        Q_EMIT activated(id);
    }
}

} // namespace brivane
