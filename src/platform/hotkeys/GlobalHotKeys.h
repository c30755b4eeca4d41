#pragma once

#include <QObject>

namespace brivane {

// System-wide keyboard shortcuts that reach us while another application has the focus.
// A registration answers a status: 0 when the shortcut is ours, otherwise the system's
// error code (on X11 the protocol error, BadAccess = 10 when another program holds the
// chord). A refused shortcut leaves the others working.
class GlobalHotKeys : public QObject
{
    Q_OBJECT

public:
    enum class Modifier {
        Alt = 0x1,
        Shift = 0x2,
        Super = 0x4,
        Control = 0x8,
    };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    // No connection to a display server.
    static constexpr int NoDisplayStatus = -1;
    // The key has no place on the current keyboard layout.
    static constexpr int NoKeyStatus = -2;

    using QObject::QObject;
    ~GlobalHotKeys() override = default;

    // `key` is a printable Qt key (Qt::Key_Space, Qt::Key_A, …). The id is reported by
    // activated(); registering an id again replaces its earlier chord.
    [[nodiscard]] virtual int registerHotKey(int id, int key, Modifiers modifiers) = 0;
    virtual void unregisterHotKey(int id) = 0;
    virtual void unregisterAll() = 0;

Q_SIGNALS:
    // Emitted on the GUI thread when a registered chord is pressed.
    void activated(int id);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GlobalHotKeys::Modifiers)

} // namespace brivane
