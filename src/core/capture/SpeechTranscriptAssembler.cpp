/*
 * Turns cumulative recogniser results into an open transcript and committed final ones. `receive`
 * drops out-of-order results, removes words covered by an earlier time-based commit
 * (`skipCommitted`) and compares the rest with the open transcript (`settleCurrent`,
 * `compareTimed`). It then republishes the result under the open id (`publishOpen`). The open
 * transcript, its words, the last sequence and the commit time are state kept across calls. A
 * final result or `finish` ends the assembler, and later calls give nothing.
 */
#include "core/capture/SpeechTranscriptAssembler.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/model/TextPolicy.h"

#include <cmath>

namespace brivane {

namespace {

// Seconds of slack when comparing word times of successive results.
constexpr double committedSlack = 0.1;
constexpr double staleSlack = 0.25;
constexpr double sameStartSlack = 0.15;
constexpr double restartEndSlack = 0.1;

// Thresholds of a previous untimed text long enough to judge a reset.
constexpr qsizetype resetMinimumWordsExclusive = 2;
constexpr qsizetype resetMinimumIdeographsExclusive = 5;
constexpr qsizetype resetMinimumCharacters = 40;

// A list counts as untimed when it is empty or when its last word ends no later than its first
// starts, as with all-zero times.
bool isTimed(const QList<SpeechWord> &words)
{
    return !words.isEmpty() && words.last().start + words.last().duration > words.first().start;
}

double endOf(const QList<SpeechWord> &words)
{
    return words.last().start + words.last().duration;
}

// A cut inside a surrogate pair moves back before the pair.
qsizetype offSurrogateHalf(const QString &text, qsizetype cut)
{
    // For example, a cut at index 5 where index 4 is a high surrogate and index 5 a low one moves
    // to 4, so the pair stays whole.
    if (cut > 0 && cut < text.size() && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
        return cut - 1;
    return cut;
}

} // namespace

// Without an injected generator, each new open transcript gets an upper-case random UUID.
SpeechTranscriptAssembler::SpeechTranscriptAssembler(Speaker speaker, double timeBase, std::function<QString()> newId)
    : m_speaker(speaker)
    , m_timeBase(timeBase)
    , m_newId(newId ? std::move(newId) : [] { return uuidUpper(newUuid()); })
{
}

QList<Transcript> SpeechTranscriptAssembler::receive(const QString &incomingText, const QList<SpeechWord> &incomingWords,
                                                     bool final, int sequence, std::optional<double> at)
{
    // `m_lastSequence` starts at 0, so a first result needs a sequence of at least 1, and repeated
    // or older sequences are ignored.
    if (m_finished || sequence <= m_lastSequence)
        return {};
    m_lastSequence = sequence;

    QString text = incomingText;
    QList<SpeechWord> words = incomingWords;

    if (m_committedThrough) {
        switch (skipCommitted(*m_committedThrough, text, words)) {
        case Remainder::text:
            break;
        case Remainder::nothing:
            // When every word was already committed, only a final result does anything: it closes
            // the open transcript.
            return final ? finish() : QList<Transcript>{};
        case Remainder::unusable:
            return {};
        }
    }

    if (text.trimmed().isEmpty())
        return final ? finish() : QList<Transcript>{};

    QList<Transcript> result;
    // A stale or shrinking result leaves the open transcript as it was.
    if (m_current && !settleCurrent(text, words, result))
        return final ? finish() : QList<Transcript> {};

    result.append(publishOpen(text, words, final, at));
    return result;
}

SpeechTranscriptAssembler::Remainder SpeechTranscriptAssembler::skipCommitted(
    double committedThrough, QString &text, QList<SpeechWord> &words)
{
    // Skip what an earlier time-based commit already published.
    const double from = committedThrough - committedSlack;
    // From is the commit time less 0.1 s. For example, a commit at 3.0 with words starting at 2.5,
    // 2.95 and 3.2 gives a from of 2.9. First lands on the 2.95 word, so the text is cut at that
    // word's location.
    if (words.isEmpty() || !(words.first().start < from))
        return Remainder::text;
    qsizetype first = 0;
    while (first < words.size() && words.at(first).start < from)
        ++first;
    if (first == words.size())
        return Remainder::nothing;
    const qsizetype cut = offSurrogateHalf(text, words.at(first).range.location);
    if (cut < 0 || text.size() < cut)
        return Remainder::unusable;
    text = text.mid(cut);
    words = words.mid(first);
    // The ranges are rebased so that they index into the shortened text.
    for (SpeechWord &word : words)
        word.range.location -= cut;
    return Remainder::text;
}

bool SpeechTranscriptAssembler::settleCurrent(
    const QString &text, const QList<SpeechWord> &words, QList<Transcript> &result)
{
    const Overlap overlap = isTimed(words) ? compareTimed(words, result) : Overlap::untimedText;
    if (overlap == Overlap::stale)
        return false;
    if (overlap == Overlap::settled)
        return true;

    const QString previous = TextPolicy::normalized(m_current->text);
    const QString incoming = TextPolicy::normalized(text);
    // A shorter text that is a prefix of the shown one is treated as a regression and not shown.
    if (graphemeCount(incoming) < graphemeCount(previous) && previous.startsWith(incoming))
        return false;
    // A much shorter untimed text closes the open transcript as final, and the incoming text then
    // opens a new one.
    if (overlap == Overlap::untimedText && isUntimedReset(previous, incoming)) {
        Transcript closed = *m_current;
        closed.isFinal = true;
        result.append(closed);
        m_current.reset();
    }
    return true;
}

SpeechTranscriptAssembler::Overlap SpeechTranscriptAssembler::compareTimed(
    const QList<SpeechWord> &words, QList<Transcript> &result)
{
    const bool previousTimed = isTimed(m_words);
    const double previousEnd = previousTimed ? endOf(m_words) : 0.0;
    const double incomingStart = words.first().start;
    // A result ending more than 0.25 s before the shown words end is older than them.
    if (previousTimed && endOf(words) < previousEnd - staleSlack)
        return Overlap::stale;
    if (!previousTimed)
        return Overlap::untimedText;
    // A start within 0.15 s of the shown first word means the same utterance, so the texts are
    // compared.
    if (incomingStart <= m_words.first().start + sameStartSlack)
        return Overlap::text;

    // The recogniser dropped the beginning of its earlier text: commit that part.
    std::optional<qsizetype> cut;
    // Starting at or after the shown end, less 0.1 s, commits the whole shown text. Otherwise the
    // cut is at the shown word starting within 0.15 s of the new start. For example, with shown
    // words ending at 2.0 and the new start at 1.2, a shown word at 1.25 with location 14 commits
    // the first 14 code units.
    if (incomingStart >= previousEnd - restartEndSlack) {
        cut = m_current->text.size();
    } else {
        for (const SpeechWord &word : m_words) {
            if (std::abs(word.start - incomingStart) <= sameStartSlack) {
                cut = offSurrogateHalf(m_current->text, word.range.location);
                break;
            }
        }
    }
    // With no matching word, or a cut at 0 or beyond the text, nothing is committed and the texts
    // are compared.
    if (!cut || *cut < 1 || m_current->text.size() < *cut)
        return Overlap::text;
    const QString prefix = m_current->text.left(*cut).trimmed();
    // A prefix that is only whitespace commits nothing, so the open transcript keeps its id.
    if (!prefix.isEmpty()) {
        result.append({m_current->id, m_speaker, prefix, true, m_current->time});
        m_current.reset();
        // Later results are trimmed from this time on by `skipCommitted`.
        m_committedThrough = incomingStart;
    }
    return Overlap::settled;
}

Transcript SpeechTranscriptAssembler::publishOpen(
    const QString &text, const QList<SpeechWord> &words, bool final, std::optional<double> at)
{
    Transcript open;
    if (m_current) {
        open.id = m_current->id;
        open.time = m_current->time;
    } else {
        open.id = m_newId();
        // A new transcript takes the time base plus its first word's start when the words are
        // timed. For example, base 100 and start 2.5 give 102.5. Otherwise it takes the arrival
        // time, or the base.
        open.time = isTimed(words) ? m_timeBase + words.first().start : at.value_or(m_timeBase);
    }
    open.speaker = m_speaker;
    open.text = text;
    open.isFinal = final;
    m_current = open;
    m_words = words;

    // A final result is published once and ends the assembler, so later results are dropped.
    if (final) {
        m_current.reset();
        m_words.clear();
        m_finished = true;
    }
    return open;
}

QList<Transcript> SpeechTranscriptAssembler::finish()
{
    m_finished = true;
    QList<Transcript> result;
    // A second call returns nothing, because the open transcript has already been cleared.
    if (m_current) {
        Transcript closed = *m_current;
        closed.isFinal = true;
        result.append(closed);
        m_current.reset();
    }
    m_words.clear();
    return result;
}

bool SpeechTranscriptAssembler::isUntimedReset(const QString &previous, const QString &incoming)
{
    qsizetype ideographs = 0;
    for (const char32_t scalar : previous.toUcs4()) {
        if (isCjkScalar(scalar))
            ++ideographs;
    }
    const qsizetype previousCharacters = graphemeCount(previous);
    // The previous text is long enough with more than 2 words, more than 5 ideographs or at least
    // 40 graphemes. For example, "see you soon" has 12 graphemes and 3 words. Then "ok" (2
    // graphemes, 4 < 12, not a prefix) counts as a reset.
    const bool longEnough = previous.split(u' ', Qt::SkipEmptyParts).size() > resetMinimumWordsExclusive
        || ideographs > resetMinimumIdeographsExclusive || previousCharacters >= resetMinimumCharacters;
    return longEnough && 2 * graphemeCount(incoming) < previousCharacters && !previous.startsWith(incoming);
}

} // namespace brivane
