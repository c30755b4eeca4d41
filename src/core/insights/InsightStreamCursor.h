#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// Decides which events of one streamed service call count: those of the expected
// operation and question revision, from the one attempt whose "accepted" event with
// sequence 0 came first, in strictly rising sequence.
class InsightStreamCursor
{
public:
    // `questionRevision` none accepts any revision.
    InsightStreamCursor(const QUuid &operationID, std::optional<qint64> questionRevision);

    [[nodiscard]] const QUuid &operationID() const { return m_operationID; }
    [[nodiscard]] std::optional<qint64> questionRevision() const { return m_questionRevision; }

    // The event's members as read from its JSON, each none when absent. Changes nothing
    // when it refuses.
    [[nodiscard]] bool accept(const std::optional<QString> &operation, const std::optional<QString> &attemptID,
        std::optional<qint64> sequence, const std::optional<QString> &type, std::optional<qint64> revision);

private:
    QUuid m_operationID;
    std::optional<qint64> m_questionRevision;
    std::optional<QUuid> m_attempt;
    qint64 m_sequence = -1;
};

} // namespace brivane
