#pragma once

#include "core/insights/QuestionTracker.h"
#include "core/model/PromptEntry.h"
#include "core/model/Transcript.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivane {

// Decides whether a new quick answer is worth generating and, once generated, whether it
// is worth showing, so the panel never fills with repeats. One value per live session.
class QuickPromptPolicy
{
public:
    QuickPromptPolicy() = default;

    // `relation` and `action` are the router's; `invalidates` is its flag that the new
    // input invalidates the previous answer. Moves the question tracker.
    bool shouldGenerate(
        const QString &question, QStringView relation, QStringView action, bool invalidates, bool manual);
    [[nodiscard]] bool hasDisplayed(const QString &question) const;
    [[nodiscard]] bool hasDisplayedSpeechRequest(const QString &utterance) const;
    void recordDisplayed(const QString &question, const std::optional<QString> &spokenText);

    // Identity of the conversation input: the last five segments and the screen text.
    [[nodiscard]] static QString inputFingerprint(const QList<Transcript> &transcripts, const QString &screenText);
    // Whether a generated answer says the same as one already shown.
    [[nodiscard]] static bool isDuplicate(const QString &title, const QString &body, const QStringList &bullets,
        const QList<PromptEntry> &previous, bool materialChange, bool manual);

    [[nodiscard]] const QuestionTracker &tracker() const { return m_tracker; }
    [[nodiscard]] const QSet<QString> &answeredVersions() const { return m_answeredVersions; }
    [[nodiscard]] const QSet<QString> &answeredQuestions() const { return m_answeredQuestions; }
    [[nodiscard]] const QSet<QString> &answeredSpeechRequests() const { return m_answeredSpeechRequests; }

private:
    [[nodiscard]] QString currentVersion() const;

    QuestionTracker m_tracker;
    QSet<QString> m_answeredVersions;
    QSet<QString> m_answeredQuestions;
    QSet<QString> m_answeredSpeechRequests;
};

} // namespace brivane
