/*
 * Gates automatic model requests on live speech and screen input. receive and receiveScreen record
 * each segment's normalised text under a speaker:id key, keep the keys in first-arrival order in
 * m_order (capped at maxTrackedSegments), and stamp change times. admit compares what was recorded
 * with what commit last marked as submitted, measures the new words, and then either allows a
 * request, which commits everything, or returns how many seconds to wait. classified and
 * retainNonAnswer feed back the router's verdict on the last request, and that verdict steers the
 * continuation wait, the longer hold for a deferred interviewer segment, and the one stable-speech
 * review. retryAfterFailure and forgetScreen drop submitted state so that content counts as new
 * again.
 */
#include "core/policy/PromptAdmission.h"

#include "core/foundation/TextUnits.h"
#include "core/policy/SpokenRequest.h"

#include <QChar>

#include <algorithm>

namespace brivane {

namespace {

// Waits this short count as none.
constexpr double negligibleWait = 0.01;
// Quiet time before unchanged or barely grown interviewer speech counts as settled.
constexpr double stableSpeechSeconds = 3;

constexpr QStringView interviewerPrefix = u"Interviewer:";

// Prefixing the speaker's raw value keeps equal ids of different speakers apart, and it is this
// prefix that isInterviewerKey and the repeat check in receive test.
QString segmentKey(const Transcript &segment)
{
    return rawValue(segment.speaker) + u':' + segment.id;
}

bool isInterviewerKey(const QString &key)
{
    return key.startsWith(interviewerPrefix);
}

// White-space separated words, or half the CJK ideographs, whichever is larger.
qsizetype units(const QString &text)
{
    // A word starts at each non-space scalar that follows a space or the start of the text, so an
    // unspaced CJK run counts as one word and the ideograph half then decides: "你好世界" gives max(1,
    // 4/2) = 2, and "hello world" gives max(2, 0) = 2.
    qsizetype words = 0;
    qsizetype ideographs = 0;
    bool inWord = false;
    const QList<uint> scalars = text.toUcs4();
    for (const uint value : scalars) {
        const auto scalar = char32_t(value);
        if (isCjkScalar(scalar))
            ++ideographs;
        const bool space = QChar::isSpace(scalar);
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return std::max(words, ideographs / 2);
}

// Scans newest first; it returns nullopt when no interviewer segment is tracked.
std::optional<QString> lastInterviewerKey(const QStringList &order)
{
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (isInterviewerKey(*it))
            return *it;
    }
    return std::nullopt;
}

// Clamps remaining times at zero so that an already elapsed wait cannot lower a min or max below
// zero.
double positive(double value)
{
    return std::max(0.0, value);
}

} // namespace

// For example, "Why, though?" becomes "why  though " after lowering and replacing punctuation, and
// simplified() turns it into "why though".
QString PromptAdmission::speechKey(const QString &text)
{
    const QString lowered = text.toLower();
    QString spaced;
    spaced.reserve(lowered.size());
    const QList<uint> scalars = lowered.toUcs4();
    for (const uint value : scalars) {
        const auto scalar = char32_t(value);
        // Punctuation becomes a space rather than being dropped, so "a,b" stays the two words "a
        // b".
        if (QChar::isPunct(scalar))
            spaced.append(u' ');
        else
            spaced.append(QStringView(QChar::fromUcs4(scalar)));
    }
    return spaced.simplified();
}

bool PromptAdmission::hasMaterialCue(const QString &text)
{
    static const QStringList cues {
        QStringLiteral("without"),
        QStringLiteral("instead"),
        QStringLiteral("actually"),
        QStringLiteral("correction"),
        QStringLiteral("constraint"),
        QStringLiteral("cannot"),
        QStringLiteral("can't"),
        QStringLiteral("must"),
        QStringLiteral("rather than"),
        QStringLiteral("i would use"),
        QStringLiteral("i will use"),
        QStringLiteral("改用"),
        QStringLiteral("不能"),
        QStringLiteral("必须"),
        QStringLiteral("限制"),
        QStringLiteral("更正"),
    };
    // The cue list is lower case, so only the input needs lowering; the CJK cues are unaffected by
    // this.
    const QString lowered = text.toLower();
    return std::any_of(cues.cbegin(), cues.cend(), [&](const QString &cue) { return lowered.contains(cue); });
}

bool PromptAdmission::receive(const Transcript &segment, double now)
{
    const QString key = segmentKey(segment);
    const QString text = speechKey(segment.text);
    // Text that normalises to nothing, such as punctuation only, is neither tracked nor stamped.
    if (text.isEmpty())
        return false;
    const bool interviewer = segment.speaker == Speaker::interviewer;
    const auto tracked = m_speech.constFind(key);

    // The same words recognised again under a new segment id right after they were sent.
    if (tracked == m_speech.cend() && !m_waiting) {
        // This check runs only for an unknown key while the router is not waiting. It compares the
        // text with the newest tracked segment of the same speaker, and drops it when that
        // segment's recorded and submitted texts both equal it.
        const QString prefix = rawValue(segment.speaker) + u':';
        const auto latest
            = std::find_if(m_order.crbegin(), m_order.crend(), [&](const QString &k) { return k.startsWith(prefix); });
        if (latest != m_order.crend()) {
            const auto recorded = m_speech.constFind(*latest);
            const auto sent = m_submitted.constFind(*latest);
            if (recorded != m_speech.cend() && recorded->text == text && sent != m_submitted.cend() && *sent == text)
                return false;
        }
    }

    // Only the lead-in in front of an already sent question changed: nothing new to ask.
    if (interviewer && !m_waiting && !m_ignored) {
        const auto sent = m_submitted.constFind(key);
        if (sent != m_submitted.cend() && SpokenRequest::sameRequestWithRevisedLeadIn(*sent, text)) {
            // The revised text is recorded as already submitted, with its finality, so pendingKeys
            // does not report it.
            m_speech.insert(key, Speech {text, segment.isFinal, now});
            m_submitted.insert(key, text);
            m_submittedFinal.insert(key, segment.isFinal);
            return false;
        }
    }

    // When the text is unchanged, only the finality is updated. This is new material only when the
    // router waits and the segment has just turned final; in that case control falls through to
    // stampChange.
    if (tracked != m_speech.cend() && tracked->text == text) {
        Speech &recorded = m_speech[key];
        const bool becameFinal = segment.isFinal && !recorded.final;
        recorded.final = segment.isFinal;
        // While the router waits for the question to finish, turning final is news.
        if (!(m_waiting && becameFinal))
            return false;
    } else {
        // A new or changed interviewer segment ends the deferral, unless it is the deferred
        // segment itself and it only extended its earlier text: "what is" growing to "what is a b
        // tree" keeps it.
        if (interviewer && m_deferredInterviewer) {
            const bool stillGrowing
                = *m_deferredInterviewer == key && tracked != m_speech.cend() && text.startsWith(tracked->text);
            if (!stillGrowing)
                m_deferredInterviewer.reset();
        }
        // A key is appended only the first time it is seen, so a revised segment keeps its place
        // in m_order.
        if (tracked == m_speech.cend())
            m_order.append(key);
        m_speech.insert(key, Speech {text, segment.isFinal, now});
    }

    // The oldest key is dropped from every per-segment map at once, so no submitted or reviewed
    // entry outlives its speech entry.
    while (m_order.size() > maxTrackedSegments) {
        const QString oldest = m_order.takeFirst();
        m_speech.remove(oldest);
        m_submitted.remove(oldest);
        m_submittedFinal.remove(oldest);
        m_reviewedSpeech.remove(oldest);
    }
    stampChange(now);
    return true;
}

bool PromptAdmission::receiveScreen(const QString &text, double now, bool visual)
{
    // Identical screen text is no change. Any real change ends the longer hold for a deferred
    // interviewer segment.
    if (text == m_screen)
        return false;
    m_deferredInterviewer.reset();
    m_screen = text;
    m_screenVisual = visual;
    stampChange(now);
    return true;
}

bool PromptAdmission::invalidatesInFlight(const Transcript &segment) const
{
    // Only interviewer speech can make an in-flight request stale.
    if (segment.speaker != Speaker::interviewer)
        return false;
    const QString text = speechKey(segment.text);
    const QString sent = m_submitted.value(segmentKey(segment));
    if (text == sent)
        return false;
    // The segment was not part of the sent request: it is stale once it turns final or has more
    // than 3 units.
    if (sent.isEmpty())
        return segment.isFinal || units(text) > 3;
    if (SpokenRequest::sameRequestWithRevisedLeadIn(sent, text))
        return false;
    // Any edit other than appending words, after the lead-in check above, makes the request stale.
    if (!text.startsWith(sent))
        return true;
    // The sent words only grew: a question that now begins, or enough new words.
    if (!SpokenRequest::focus(sent) && SpokenRequest::focus(text))
        return true;
    // With sent "how would you" and text "how would you design a cache", the extension " design a
    // cache" has 3 units and no cue. Unless focus changed, it does not invalidate.
    const QString extension = text.mid(sent.size());
    return units(extension) >= 6 || hasMaterialCue(extension);
}

void PromptAdmission::classified(QStringView action)
{
    // Both flags are false for any other action, and any such action also ends the deferral.
    m_waiting = action == u"wait";
    m_ignored = action == u"ignore";
    if (!m_waiting && !m_ignored)
        m_deferredInterviewer.reset();
}

bool PromptAdmission::retainNonAnswer(QStringView action, const PromptAdmission &from)
{
    // Every condition must hold: the action is wait or ignore, the screen is unchanged since that
    // submission, the newest interviewer segment is the same one, it had been submitted, and its
    // current text extends what was sent.
    if (action != u"wait" && action != u"ignore")
        return false;
    if (m_screen != from.m_submittedScreen)
        return false;
    const auto before = lastInterviewerKey(from.m_order);
    const auto now = lastInterviewerKey(m_order);
    if (!before || !now || *before != *now)
        return false;
    const auto sent = from.m_submitted.constFind(*before);
    if (sent == from.m_submitted.cend())
        return false;
    const auto current = m_speech.constFind(*before);
    if (current == m_speech.cend() || !current->text.startsWith(*sent))
        return false;
    m_deferredInterviewer = *before;
    return true;
}

PromptAdmission::Decision PromptAdmission::admit(
    double now, bool manual, bool personalConversation, bool allowStableReview)
{
    // A manual request skips all thresholds and pacing and commits everything as a non-candidate
    // request.
    if (manual) {
        m_deferredInterviewer.reset();
        commit(now, false);
        return Decision {true, std::nullopt, QStringLiteral("Manual request"), false};
    }

    const QStringList pending = pendingKeys();
    // An emptied screen does not count as a screen change.
    const bool screenChanged = m_screen != m_submittedScreen && !m_screen.isEmpty();
    if (pending.isEmpty() && !screenChanged) {
        if (allowStableReview) {
            if (auto review = stableReview(now))
                return *review;
        }
        return Decision {false, std::nullopt, QStringLiteral("No new source content"), false};
    }

    const Excerpt excerpt = excerptOf(pending);
    const bool candidateOnly = !screenChanged && excerpt.interviewerKeys.isEmpty();
    // The user is still answering; wait for a substantial piece of it.
    if (candidateOnly && excerpt.units < (excerpt.cue ? 3 : 24))
        return Decision {false, std::nullopt,
            QStringLiteral("Accumulating the user's answer; no substantial new excerpt yet"), false};

    if (!screenChanged) {
        if (auto wait = continuationWait(pending, excerpt, now))
            return *wait;
    }

    const Pacing pace = pacing(excerpt, candidateOnly, screenChanged && pending.isEmpty(), screenChanged,
        personalConversation);
    // Without an unsent change on record, the hold is measured from now, so it applies in full.
    const double start = m_pendingAt.value_or(now);
    // Either a finished hold or a finished settle makes the request ready, and the cooldown must
    // also be over. For example, with settle 1.1, hold 4 and cooldown 3, a first change at 10, a
    // last change at 12, a last request at 11 and now at 12.5: hold leaves 1.5, settle leaves 0.6,
    // readiness is 0.6, cooldown leaves 1.5, so the wait is 1.5.
    const double readiness
        = std::min(positive(pace.hold - (now - start)), positive(pace.settle - (now - m_changedAt)));
    const double wait = std::max(readiness, positive(pace.cooldown - (now - pace.cooldownSince)));
    if (wait > negligibleWait) {
        return Decision {false, wait,
            pace.deferredRow
                ? QStringLiteral("Router already found no question; waiting for a pause or substantial new turn")
                : QStringLiteral("Coalescing source updates before a model request"),
            false};
    }

    // A candidate-only request also restarts the candidate cooldown used by pacing.
    commit(now, candidateOnly);
    return Decision {true, std::nullopt,
        candidateOnly ? QStringLiteral("Substantial new answer excerpt")
                      : QStringLiteral("New question or screen evidence"),
        false};
}

QStringList PromptAdmission::pendingKeys() const
{
    QStringList pending;
    for (const QString &key : std::as_const(m_order)) {
        const auto recorded = m_speech.constFind(key);
        if (recorded == m_speech.cend())
            continue;
        const auto sent = m_submitted.constFind(key);
        const auto sentFinal = m_submittedFinal.constFind(key);
        // Finality counts as news only while the router waits and the segment was sent while not
        // final.
        const bool newlyFinal = m_waiting && recorded->final && sentFinal != m_submittedFinal.cend() && !*sentFinal;
        if (sent == m_submitted.cend() || recorded->text != *sent || newlyFinal)
            pending.append(key);
    }
    return pending;
}

std::optional<PromptAdmission::Decision> PromptAdmission::stableReview(double now)
{
    // The review applies only after a wait or ignore verdict, and only when the newest tracked
    // segment is the interviewer's. Its current text must equal the submitted text and must not
    // already have been reviewed.
    if (!(m_waiting || m_ignored) || m_order.isEmpty() || !isInterviewerKey(m_order.last()))
        return std::nullopt;
    const QString &last = m_order.last();
    const QString text = m_speech.value(last).text;
    const auto sent = m_submitted.constFind(last);
    const auto reviewed = m_reviewedSpeech.constFind(last);
    if (sent == m_submitted.cend() || *sent != text || (reviewed != m_reviewedSpeech.cend() && *reviewed == text))
        return std::nullopt;

    // Speech settles 3 seconds after both the last change and the last request.
    const double wait
        = std::max({0.0, m_changedAt + stableSpeechSeconds - now, m_lastRequest + stableSpeechSeconds - now});
    if (wait > negligibleWait)
        return Decision {
            false, wait, QStringLiteral("Waiting for stable speech before one completeness review"), false};
    // The reviewed text is recorded so that the same words are reviewed once; changed words can
    // earn another review.
    m_reviewedSpeech.insert(last, text);
    commit(now, false);
    return Decision {
        true, std::nullopt, QStringLiteral("One completeness review of unchanged interviewer speech"), true};
}

PromptAdmission::Excerpt PromptAdmission::excerptOf(const QStringList &pending) const
{
    Excerpt excerpt;
    QStringList parts;
    for (const QString &key : pending) {
        if (isInterviewerKey(key))
            excerpt.interviewerKeys.append(key);
        const QString text = m_speech.value(key).text;
        const QString sent = m_submitted.value(key);
        // Only the appended part of an extended text counts: sent "tell me" and text "tell me
        // about caching" give " about caching", which is 2 units. Text that was rewritten counts
        // in full.
        parts.append(!sent.isEmpty() && text.startsWith(sent) ? text.mid(sent.size()) : text);
    }
    const QString joined = parts.join(u' ');
    excerpt.units = units(joined);
    excerpt.cue = hasMaterialCue(joined);
    return excerpt;
}

std::optional<PromptAdmission::Decision> PromptAdmission::continuationWait(
    const QStringList &pending, const Excerpt &excerpt, double now) const
{
    // A few more words of a question the router is already waiting on.
    const bool allSent = std::all_of(excerpt.interviewerKeys.cbegin(), excerpt.interviewerKeys.cend(),
        [&](const QString &key) { return m_submitted.contains(key); });
    const bool anyNewlyFinal = std::any_of(pending.cbegin(), pending.cend(), [&](const QString &key) {
        const auto sentFinal = m_submittedFinal.constFind(key);
        // A segment counts here if it is final now and was never sent or was sent while not final.
        return m_speech.value(key).final && (sentFinal == m_submittedFinal.cend() || !*sentFinal);
    });
    // There is no wait unless every pending interviewer segment was sent before, the router waits,
    // fewer than 6 new units arrived and nothing turned final.
    if (!allSent || !m_waiting || excerpt.units >= 6 || anyNewlyFinal)
        return std::nullopt;
    const double wait = positive(m_changedAt + stableSpeechSeconds - now);
    if (wait <= negligibleWait)
        return std::nullopt;
    return Decision {false, wait, QStringLiteral("Waiting for a short question continuation to settle"), false};
}

PromptAdmission::Pacing PromptAdmission::pacing(
    const Excerpt &excerpt, bool candidateOnly, bool screenOnly, bool screenChanged, bool personalConversation) const
{
    Pacing pace;
    // Personal conversations hold twice as long before a first unsent change is ready.
    pace.hold = personalConversation ? 8 : 4;
    pace.cooldownSince = m_lastRequest;
    // An answer-only excerpt needs 3 quiet seconds or 8 since its first change. Its cooldown is 3
    // seconds with a cue, otherwise 12, counted from the last candidate request only.
    if (candidateOnly) {
        pace.settle = 3;
        pace.hold = 8;
        pace.cooldown = excerpt.cue ? 3 : 12;
        pace.cooldownSince = m_lastCandidateRequest;
    } else if (screenChanged) {
        // A screen-only change, after the router ignored the last request, waits 15 seconds from
        // the last request when the screen text is not visual.
        if (screenOnly && m_ignored && !m_screenVisual)
            pace.cooldown = 15;
    } else if (!excerpt.cue && m_deferredInterviewer
        && std::all_of(excerpt.interviewerKeys.cbegin(), excerpt.interviewerKeys.cend(),
            [&](const QString &key) { return key == *m_deferredInterviewer; })) {
        // This branch is reached only with pending interviewer keys that are all the deferred one
        // and carry no cue. The longer hold also selects the deferred reason text in admit.
        pace.hold = 12;
        pace.deferredRow = true;
    }
    return pace;
}

void PromptAdmission::retryAfterFailure()
{
    // The review record, change times and router flags stay as they are; only submission state
    // goes, so every tracked segment and the screen become pending again.
    m_submitted.clear();
    m_submittedFinal.clear();
    m_submittedScreen.clear();
}

void PromptAdmission::forgetScreen()
{
    m_screen.clear();
    m_submittedScreen.clear();
    m_screenVisual = false;
    m_deferredInterviewer.reset();
}

void PromptAdmission::commit(double now, bool candidate)
{
    // Every tracked segment is marked as sent with its current finality, including speech that
    // stayed below admit's thresholds.
    for (const QString &key : std::as_const(m_order)) {
        const auto recorded = m_speech.constFind(key);
        if (recorded == m_speech.cend())
            continue;
        m_submitted.insert(key, recorded->text);
        m_submittedFinal.insert(key, recorded->final);
    }
    m_submittedScreen = m_screen;
    // Clearing this makes the next change start a fresh hold.
    m_pendingAt.reset();
    m_lastRequest = now;
    if (candidate)
        m_lastCandidateRequest = now;
}

void PromptAdmission::stampChange(double now)
{
    m_changedAt = now;
    // Only the first change after a commit sets the hold's start, while m_changedAt follows every
    // change.
    if (!m_pendingAt)
        m_pendingAt = now;
}

} // namespace brivane
