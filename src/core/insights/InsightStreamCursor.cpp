/*
 * Filters one streamed call's events by keeping the bound attempt and the last accepted sequence;
 * each accepted event raises that mark, so a replayed or reordered event, or one from a second
 * attempt, is refused.
 */
#include "core/insights/InsightStreamCursor.h"

#include "core/foundation/Uuid.h"

namespace brivane {

InsightStreamCursor::InsightStreamCursor(const QUuid &operationID, std::optional<qint64> questionRevision)
    : m_operationID(operationID)
    , m_questionRevision(questionRevision)
{ }

bool InsightStreamCursor::accept(const std::optional<QString> &operation, const std::optional<QString> &attemptID,
    std::optional<qint64> sequence, const std::optional<QString> &type, std::optional<qint64> revision)
{
    // An unparsable operation id gives none, which never equals the stored id.
    if (!operation || parseUuid(*operation) != m_operationID)
        return false;
    const std::optional<QUuid> attempt = attemptID ? parseUuid(*attemptID) : std::nullopt;
    if (!attempt)
        return false;
    // m_sequence starts at -1, so the first event may carry 0; after 3 is accepted, a 3 or a 2 is
    // refused while 5 passes, since gaps are allowed.
    if (!sequence || *sequence <= m_sequence)
        return false;
    if (m_questionRevision && revision != m_questionRevision)
        return false;
    // Every refusal before this returns without touching state, so a refused event leaves the
    // cursor as it was.
    if (!m_attempt) {
        if (type != QStringLiteral("accepted") || *sequence != 0)
            return false;
        m_attempt = attempt;
    }
    if (*attempt != *m_attempt)
        return false;
    m_sequence = *sequence;
    return true;
}

} // namespace brivane
