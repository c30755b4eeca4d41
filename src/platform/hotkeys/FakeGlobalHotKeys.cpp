/*
 * Every registration attempt is logged, refused or not. A refusal stays in the table rather than
 * being consumed. Only registered ids can be pressed.
 */
#include "platform/hotkeys/FakeGlobalHotKeys.h"

namespace brivane {

int FakeGlobalHotKeys::registerHotKey(int id, int key, Modifiers modifiers)
{
    m_attempts.append(id);
    if (const auto refusal = m_refusals.constFind(id); refusal != m_refusals.constEnd()) {
        return *refusal;
    }
    m_registered.insert(id, Chord {key, modifiers});
    return 0;
}

bool FakeGlobalHotKeys::press(int id)
{
    if (!m_registered.contains(id)) {
        return false;
    }
    Q_EMIT activated(id);
    return true;
}

} // namespace brivane
