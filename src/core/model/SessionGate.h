#pragma once

#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace brivane {

// Guards against late results. Work notes the epoch (and, for a model request, the
// revision) when it starts and applies its result only if the gate still accepts them.
// Epochs are random and never reused, so a result of an earlier run is never accepted.
class SessionGate
{
public:
    SessionGate();

    [[nodiscard]] QUuid epoch() const { return m_epoch; }
    // Number of change() calls since the last start().
    [[nodiscard]] qint64 revision() const { return m_revision; }
    [[nodiscard]] bool running() const { return m_running; }

    // Begins a fresh run, also while running: new epoch, revision 0.
    void start();
    // Stops the run and takes a new epoch; the revision keeps its value.
    void invalidate();
    // A new utterance made the running model request out of date.
    void change();

    // True while running with this epoch and, when a revision is given, this revision.
    [[nodiscard]] bool accepts(const QUuid &epoch, std::optional<qint64> revision = std::nullopt) const;

private:
    QUuid m_epoch;
    qint64 m_revision = 0;
    bool m_running = false;
};

} // namespace brivane
