/*
 * Decides when a quick answer should be generated and whether a generated one repeats an answer
 * already shown. shouldGenerate feeds every question to the question tracker and then checks the
 * answered sets. recordDisplayed fills those sets once an answer is shown. currentVersion builds a
 * version string from the tracker's id and revision, so a version recorded at display time blocks
 * further automatic answers until the tracker reports another id or revision. The two static
 * helpers keep no state: inputFingerprint identifies the recent input, and isDuplicate compares a
 * new answer with the answers already shown.
 */
#include "core/policy/QuickPromptPolicy.h"

#include "core/foundation/Json.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/model/TextPolicy.h"
#include "core/policy/PromptAdmission.h"
#include "core/policy/SpokenRequest.h"

#include <QJsonArray>

#include <unicode/uchar.h>

#include <algorithm>

namespace brivane {

namespace {

// Answers this alike (Dice coefficient of their token sets) say the same thing.
constexpr double nearDuplicateSimilarity = 0.88;
// Shorter answers are compared only as whole texts.
constexpr qsizetype minimumComparableTokens = 12;
// inputFingerprint reads only this many of the latest transcript segments, so a change to an older
// segment leaves the fingerprint unchanged.
constexpr qsizetype fingerprintTranscripts = 5;

QString questionKey(const QString &text)
{
    // The answered-question set and the title comparison in isDuplicate both use this one key, so
    // what counts as the same question is the same in both places.
    return PromptAdmission::speechKey(text);
}

// The lower-cased text split at everything that is not a letter, mark or number.
QSet<QString> tokens(const QString &text)
{
    QSet<QString> result;
    QString current;
    // Lower-casing first makes "Cache" and "cache" one token, and working on UCS-4 scalars keeps
    // characters outside the BMP whole. "Don't retry" becomes {"don", "t", "retry"}, because the
    // apostrophe ends a token.
    const QList<uint> scalars = text.toLower().toUcs4();
    for (const uint value : scalars) {
        const auto scalar = char32_t(value);
        if (isAlphanumericScalar(scalar)) {
            current.append(QStringView(QChar::fromUcs4(scalar)));
        } else if (!current.isEmpty()) {
            result.insert(current);
            current.clear();
        }
    }
    // Flushes the last token when the text ends on a letter or number.
    if (!current.isEmpty())
        result.insert(current);
    return result;
}

bool hasNumericCharacter(const QString &token)
{
    const QList<uint> scalars = token.toUcs4();
    // Any scalar with an ICU numeric value counts, including digits of other scripts, so a token
    // such as "v2" or "3x" is treated as a fact.
    return std::any_of(scalars.cbegin(), scalars.cend(),
        [](uint scalar) { return u_getNumericValue(static_cast<UChar32>(scalar)) != U_NO_NUMERIC_VALUE; });
}

// Numbers and negations: answers that differ in these disagree, however alike they read.
QSet<QString> facts(const QSet<QString> &answerTokens)
{
    // Holds contraction stems such as "don", "can" and "t" because tokens() splits "can't" into
    // "can" and "t" at the apostrophe.
    static const QSet<QString> negations {
        QStringLiteral("not"),
        QStringLiteral("no"),
        QStringLiteral("never"),
        QStringLiteral("without"),
        QStringLiteral("cannot"),
        QStringLiteral("don"),
        QStringLiteral("doesn"),
        QStringLiteral("isn"),
        QStringLiteral("wasn"),
        QStringLiteral("weren"),
        QStringLiteral("couldn"),
        QStringLiteral("shouldn"),
        QStringLiteral("wouldn"),
        QStringLiteral("won"),
        QStringLiteral("can"),
        QStringLiteral("t"),
        QStringLiteral("avoid"),
        QStringLiteral("不"),
        QStringLiteral("无"),
        QStringLiteral("未"),
        QStringLiteral("别"),
    };
    QSet<QString> result;
    for (const QString &token : answerTokens) {
        if (negations.contains(token) || hasNumericCharacter(token))
            result.insert(token);
    }
    return result;
}

QString answerText(const QString &body, const QStringList &bullets)
{
    // The body comes first and then each bullet on its own line. With no bullets the result is the
    // body alone.
    QStringList parts {body};
    parts.append(bullets);
    return parts.join(u'\n');
}

QString normalizedFullText(const QString &title, const QString &answer)
{
    // The title is part of the compared text, so the same answer under a different title is not an
    // exact duplicate.
    return TextPolicy::normalized(title + u'\n' + answer);
}

} // namespace

bool QuickPromptPolicy::shouldGenerate(
    const QString &question, QStringView relation, QStringView action, bool invalidates, bool manual)
{
    const QString key = questionKey(question);
    // The tracker observes every call, including calls that go on to return true early.
    m_tracker.observe(key, relation, invalidates);
    // An explicit request, an "adapt" action or an invalidating input always generates, before any
    // answered-state check is made.
    if (manual || action == u"adapt" || invalidates)
        return true;
    // Once an answer has been shown for the current tracker version, nothing more is generated
    // automatically, not even a follow-up.
    if (m_answeredVersions.contains(currentVersion()))
        return false;
    // A follow-up may revisit a question whose key has already been answered.
    if (relation == u"follow_up")
        return true;
    return !m_answeredQuestions.contains(key);
}

bool QuickPromptPolicy::hasDisplayed(const QString &question) const
{
    return m_answeredQuestions.contains(questionKey(question));
}

bool QuickPromptPolicy::hasDisplayedSpeechRequest(const QString &utterance) const
{
    const auto key = SpokenRequest::key(utterance);
    // An utterance with no question start has no key, so it never counts as displayed.
    return key && m_answeredSpeechRequests.contains(*key);
}

void QuickPromptPolicy::recordDisplayed(const QString &question, const std::optional<QString> &spokenText)
{
    // Three records: the tracker version (this gates shouldGenerate), the question key, and the
    // spoken-request key when one can be derived.
    m_answeredVersions.insert(currentVersion());
    m_answeredQuestions.insert(questionKey(question));
    if (spokenText) {
        if (const auto key = SpokenRequest::key(*spokenText))
            m_answeredSpeechRequests.insert(*key);
    }
}

QString QuickPromptPolicy::inputFingerprint(const QList<Transcript> &transcripts, const QString &screenText)
{
    QJsonArray rows;
    // With 8 transcripts, first is 3 and rows 3 to 7 are encoded. With 3 transcripts, max clamps
    // first to 0.
    const qsizetype first = std::max<qsizetype>(0, transcripts.size() - fingerprintTranscripts);
    for (qsizetype i = first; i < transcripts.size(); ++i) {
        const Transcript &segment = transcripts.at(i);
        rows.append(QJsonArray {segment.id, rawValue(segment.speaker),
            segment.isFinal ? QStringLiteral("final") : QStringLiteral("partial"),
            TextPolicy::normalized(segment.text)});
    }
    // The screen text goes last as a one-element row, so it cannot be confused with a four-element
    // transcript row.
    rows.append(QJsonArray {TextPolicy::normalized(screenText)});
    const auto encoded = encodeJson(rows);
    // If encoding fails the result is an empty string, so every failed encoding yields the same
    // fingerprint.
    return encoded ? QString::fromUtf8(*encoded) : QString();
}

bool QuickPromptPolicy::isDuplicate(const QString &title, const QString &body, const QStringList &bullets,
    const QList<PromptEntry> &previous, bool materialChange, bool manual)
{
    // An explicit request is never suppressed as a repeat.
    if (manual)
        return false;
    const QString answer = answerText(body, bullets);
    const QString full = normalizedFullText(title, answer);
    const QString key = questionKey(title);
    // Any backtick in body or bullets marks the answer as containing code.
    const bool hasCode = answer.contains(u'`');
    const QSet<QString> answerTokens = tokens(answer);
    const QSet<QString> answerFacts = facts(answerTokens);

    for (const PromptEntry &shown : previous) {
        const QString shownAnswer = answerText(shown.body, shown.bullets);
        // The exact comparison comes before the materialChange and code checks, so an identical
        // answer is a duplicate even after a material change.
        if (normalizedFullText(shown.title, shownAnswer) == full)
            return true;
        // Code is never judged a near-duplicate.
        if (materialChange || hasCode || shownAnswer.contains(u'`') || questionKey(shown.title) != key)
            continue;
        const QSet<QString> shownTokens = tokens(shownAnswer);
        // If either side has fewer than 12 distinct tokens, only the exact comparison above
        // applies.
        if (answerTokens.size() < minimumComparableTokens || shownTokens.size() < minimumComparableTokens)
            continue;
        // The sets of numbers and negations must match exactly. "retry 3 times" and "retry 5
        // times" are never near-duplicates.
        if (facts(shownTokens) != answerFacts)
            continue;
        const qsizetype shared = QSet<QString>(answerTokens).intersect(shownTokens).size();
        // This is the Dice coefficient. With 20 and 22 tokens sharing 19, the value is 38/42 ≈
        // 0.905, which is a duplicate. Sharing 18 gives 36/42 ≈ 0.857, which is not.
        const double similarity = 2.0 * double(shared) / double(answerTokens.size() + shownTokens.size());
        if (similarity >= nearDuplicateSimilarity)
            return true;
    }
    return false;
}

QString QuickPromptPolicy::currentVersion() const
{
    // Builds the version from the upper-case tracker id, a colon and the revision number.
    return uuidUpper(m_tracker.id()) + u':' + QString::number(m_tracker.revision());
}

} // namespace brivane
