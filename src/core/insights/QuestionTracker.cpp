/*
 * Tracks the current question's id, revision and wording across the router's reports. Each observe
 * either starts a question with a new id at revision 0, raises the revision and keeps the new
 * wording, or leaves all three unchanged.
 */
#include "core/insights/QuestionTracker.h"

#include "core/foundation/Uuid.h"
#include "core/model/TextPolicy.h"

namespace brivane {

QuestionTracker::QuestionTracker()
    : m_id(newUuid())
{ }

bool QuestionTracker::observe(const QString &question, QStringView relation, bool invalidates)
{
    // Blank input changes nothing and never starts a question.
    if (question.trimmed().isEmpty())
        return false;
    if (m_text.isEmpty()) {
        startQuestion(question);
        return true;
    }
    // Two wordings are the same question when they agree after collapsing white space and
    // lower-casing.
    const bool differs = TextPolicy::normalized(question) != TextPolicy::normalized(m_text);
    if (relation == u"new" && differs) {
        startQuestion(question);
        return true;
    }
    if ((invalidates || relation == u"follow_up") && differs) {
        ++m_revision;
        m_text = question;
    }
    return false;
}

void QuestionTracker::startQuestion(const QString &question)
{
    m_id = newUuid();
    m_revision = 0;
    m_text = question;
}

} // namespace brivane
