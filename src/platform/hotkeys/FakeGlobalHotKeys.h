#pragma once

#include "platform/hotkeys/GlobalHotKeys.h"

#include <QHash>

namespace brivane {

// Records registrations and lets a test refuse chosen ids and press registered ones.
class FakeGlobalHotKeys final : public GlobalHotKeys
{
    Q_OBJECT

public:
    struct Chord {
        int key = 0;
        Modifiers modifiers;
    };

    using GlobalHotKeys::GlobalHotKeys;

    // The next registration of `id` answers `status` (non-zero) and registers nothing.
    void refuse(int id, int status) { m_refusals.insert(id, status); }

    [[nodiscard]] int registerHotKey(int id, int key, Modifiers modifiers) override;
    void unregisterHotKey(int id) override { m_registered.remove(id); }
    void unregisterAll() override { m_registered.clear(); }

    [[nodiscard]] bool isRegistered(int id) const { return m_registered.contains(id); }
    [[nodiscard]] Chord chord(int id) const { return m_registered.value(id); }
    [[nodiscard]] QList<int> attempts() const { return m_attempts; }

    // Emits activated(id) when the id is registered; answers whether it was.
    bool press(int id);

private:
    QHash<int, int> m_refusals;
    QHash<int, Chord> m_registered;
    QList<int> m_attempts;
};

} // namespace brivane
