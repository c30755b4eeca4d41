#pragma once

#include <QString>
#include <QUuid>

namespace brivane {

// The identity of the question being followed: the id changes only when a genuinely new
// question starts; the revision rises when the same question is reworded or followed up.
class QuestionTracker
{
public:
    // A fresh random id, revision 0 and no question.
    QuestionTracker();

    [[nodiscard]] const QUuid &id() const { return m_id; }
    [[nodiscard]] int revision() const { return m_revision; }
    // The question as last observed, unnormalised; empty before the first one.
    [[nodiscard]] const QString &text() const { return m_text; }

    // Follows the router's view of the current question. `relation` is "same",
    // "follow_up" or "new" (callers pass "same" when the router gave none). True exactly
    // when a new question id was started.
    bool observe(const QString &question, QStringView relation, bool invalidates);

private:
    void startQuestion(const QString &question);

    QUuid m_id;
    int m_revision = 0;
    QString m_text;
};

} // namespace brivane
