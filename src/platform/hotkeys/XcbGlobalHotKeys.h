#pragma once

#include "platform/hotkeys/GlobalHotKeys.h"

#include <QHash>
#include <QList>

#include <optional>

struct xcb_connection_t;
struct _XCBKeySymbols;
class QSocketNotifier;

namespace brivane {

// Passive key grabs on the root window over a connection of its own to the X server
// named by DISPLAY (the Qt platform may be another one). Each chord is grabbed also with
// Caps Lock and Num Lock (Mod2) held, which the server would otherwise treat as different
// chords. Presses arrive through a socket notifier on the connection, on the GUI thread.
class XcbGlobalHotKeys final : public GlobalHotKeys
{
    Q_OBJECT

public:
    explicit XcbGlobalHotKeys(QObject *parent = nullptr);
    ~XcbGlobalHotKeys() override;

    [[nodiscard]] bool connected() const { return m_connection != nullptr; }
    // Presses of a held chord that the keyboard's auto-repeat made and that were not reported.
    [[nodiscard]] int repeatsIgnored() const { return m_repeatsIgnored; }

    [[nodiscard]] int registerHotKey(int id, int key, Modifiers modifiers) override;
    void unregisterHotKey(int id) override;
    void unregisterAll() override;

private:
    struct Grab {
        QList<quint8> keycodes;
        quint16 modifiers = 0;
    };

    struct KeyRelease {
        quint8 keycode = 0;
        quint32 time = 0;
        quint16 modifiers = 0;
    };

    void readEvents();
    void ungrab(const Grab &grab);

    xcb_connection_t *m_connection = nullptr;
    _XCBKeySymbols *m_keySymbols = nullptr;
    quint32 m_root = 0;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, Grab> m_grabs;
    // The last key release, until the next press: auto-repeat pairs them with one time stamp.
    std::optional<KeyRelease> m_lastRelease;
    int m_repeatsIgnored = 0;
};

} // namespace brivane
