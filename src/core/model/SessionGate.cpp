/*
 * Holds the current run's random epoch and change counter, which late work compares against
 * through accepts() before applying its result.
 */
#include "core/model/SessionGate.h"

#include "core/foundation/Uuid.h"

namespace brivane {

SessionGate::SessionGate()
    : m_epoch(newUuid())
{
}

void SessionGate::start()
{
    m_epoch = newUuid();
    m_revision = 0;
    m_running = true;
}

void SessionGate::invalidate()
{
    m_running = false;
    m_epoch = newUuid();
}

void SessionGate::change()
{
    ++m_revision;
}

bool SessionGate::accepts(const QUuid &epoch, std::optional<qint64> revision) const
{
    // A missing revision skips only the revision check, so epoch-only work stays accepted across
    // change() calls.
    return m_running && epoch == m_epoch && (!revision || *revision == m_revision);
}

} // namespace brivane
