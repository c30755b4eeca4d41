#pragma once

#include "core/model/Transcript.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace brivane {

// The gate between live input and the prompt pipeline. It remembers, per speech segment,
// the text last seen and the text last submitted, and decides at each opportunity whether
// a request may go out now or after how many seconds to ask again. Times are seconds of
// one monotonic clock chosen by the caller; only differences matter.
class PromptAdmission
{
public:
    // The latest text (a speech key) of one tracked segment.
    struct Speech {
        QString text;
        bool final = false;
        double at = 0;

        bool operator==(const Speech &) const = default;
    };

    struct Decision {
        bool allowed = false;
        // Seconds after which to ask again; none when allowed, or when only new material
        // can change the answer.
        std::optional<double> retryAfter;
        QString reason;
        // The allowed request is the one completeness review of unchanged interviewer speech.
        bool reviewsStableSpeech = false;

        bool operator==(const Decision &) const = default;
    };

    // Segments beyond this many (oldest first) are forgotten.
    static constexpr qsizetype maxTrackedSegments = 32;

    PromptAdmission() = default;

    // Lower-cased, punctuation turned into spaces, white space collapsed and trimmed: the
    // one form in which spoken texts are compared.
    [[nodiscard]] static QString speechKey(const QString &text);
    // The text names a constraint or a correction ("instead", "must", "不能", …).
    [[nodiscard]] static bool hasMaterialCue(const QString &text);

    // True when the segment is new material for a request.
    bool receive(const Transcript &segment, double now);
    // True when the screen text changed.
    bool receiveScreen(const QString &text, double now, bool visual);
    // Whether the segment makes the request in flight stale.
    [[nodiscard]] bool invalidatesInFlight(const Transcript &segment) const;
    // The router's action for the last request.
    void classified(QStringView action);
    // Remembers that the router found no question yet in the interviewer segment that
    // `from` (the state taken when the request was submitted) carried, when that segment
    // is still growing.
    bool retainNonAnswer(QStringView action, const PromptAdmission &from);
    [[nodiscard]] Decision admit(double now, bool manual, bool personalConversation, bool allowStableReview);
    // After a failed request everything counts as unsubmitted again.
    void retryAfterFailure();
    void forgetScreen();

    [[nodiscard]] const QHash<QString, Speech> &speech() const { return m_speech; }
    [[nodiscard]] const QStringList &order() const { return m_order; }
    [[nodiscard]] const QHash<QString, QString> &submitted() const { return m_submitted; }
    [[nodiscard]] const QHash<QString, bool> &submittedFinal() const { return m_submittedFinal; }
    [[nodiscard]] const QString &screen() const { return m_screen; }
    [[nodiscard]] const QString &submittedScreen() const { return m_submittedScreen; }
    [[nodiscard]] std::optional<double> pendingAt() const { return m_pendingAt; }
    [[nodiscard]] double changedAt() const { return m_changedAt; }
    [[nodiscard]] double lastRequest() const { return m_lastRequest; }
    [[nodiscard]] double lastCandidateRequest() const { return m_lastCandidateRequest; }
    [[nodiscard]] bool waiting() const { return m_waiting; }
    [[nodiscard]] bool ignored() const { return m_ignored; }
    [[nodiscard]] bool screenVisual() const { return m_screenVisual; }
    [[nodiscard]] const std::optional<QString> &deferredInterviewer() const { return m_deferredInterviewer; }
    [[nodiscard]] const QHash<QString, QString> &reviewedSpeech() const { return m_reviewedSpeech; }

private:
    // The new words of the pending segments.
    struct Excerpt {
        QStringList interviewerKeys; // the pending interviewer segments
        qsizetype units = 0; // words, or half the ideographs
        bool cue = false; // a constraint or correction is named
    };
    // How long a request waits before it may go out.
    struct Pacing {
        double settle = 1.1; // quiet seconds after the last change make it ready ...
        double hold = 4; // ... as does this long since the first unsent change
        double cooldown = 3; // seconds since `cooldownSince` it always waits for
        double cooldownSince = 0;
        bool deferredRow = false; // the router already found no question in this turn
    };

    // Tracked segments whose text (or, while the router waits, finality) has not been sent.
    [[nodiscard]] QStringList pendingKeys() const;
    // With nothing new: the one completeness review of unchanged interviewer speech the
    // router waited on or ignored, once the speech has settled.
    [[nodiscard]] std::optional<Decision> stableReview(double now);
    [[nodiscard]] Excerpt excerptOf(const QStringList &pending) const;
    // A few more words of a question the router is already waiting on settle first.
    [[nodiscard]] std::optional<Decision> continuationWait(
        const QStringList &pending, const Excerpt &excerpt, double now) const;
    [[nodiscard]] Pacing pacing(const Excerpt &excerpt, bool candidateOnly, bool screenOnly, bool screenChanged,
        bool personalConversation) const;
    void commit(double now, bool candidate);
    void stampChange(double now);

    QHash<QString, Speech> m_speech;
    QStringList m_order;
    QHash<QString, QString> m_submitted;
    QHash<QString, bool> m_submittedFinal;
    QString m_screen;
    QString m_submittedScreen;
    std::optional<double> m_pendingAt;
    double m_changedAt = 0;
    double m_lastRequest = -std::numeric_limits<double>::infinity();
    double m_lastCandidateRequest = -std::numeric_limits<double>::infinity();
    bool m_waiting = false;
    bool m_ignored = false;
    bool m_screenVisual = false;
    std::optional<QString> m_deferredInterviewer;
    QHash<QString, QString> m_reviewedSpeech;
};

} // namespace brivane
