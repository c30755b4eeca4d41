/*
 * Decides which utterances deserve an answer and ranks knowledge entries by shared keywords.
 * normalized() collapses white space and lower-cases; isAcknowledgment() and the keyword tokens
 * both start from it, and eligible() applies the acknowledgement test before its per-speaker
 * length rules. Text is walked by Unicode scalar through scalarAt, so multi-unit scalars stay
 * whole.
 */
#include "core/model/TextPolicy.h"

#include "core/foundation/TextUnits.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace brivane::TextPolicy {

namespace {

constexpr std::array<QStringView, 16> acknowledgements{
    u"ok",   u"okay", u"yes", u"yeah", u"right", u"thanks", u"thank you", u"please continue",
    u"go on", u"sure", u"mhm", u"好的", u"好",    u"是的",   u"谢谢",      u"嗯",
};

constexpr std::array<QStringView, 15> stopWords{
    u"the", u"a", u"an", u"of", u"and", u"to", u"i", u"you", u"your", u"is", u"it", u"in", u"for", u"with", u"that",
};

// A keyword needs at least three graphemes: "api" counts, "go" does not.
constexpr qsizetype minimumTokenLength = 3;
// The thresholds are exclusive: an interviewer line needs four or more graphemes, a candidate line
// seven or more space-separated words or twelve or more CJK ideographs.
constexpr qsizetype interviewerMinimumExclusive = 3; // characters
constexpr qsizetype candidateWordsExclusive = 6;
constexpr qsizetype candidateIdeographsExclusive = 11;

template <std::size_t N>
bool contains(const std::array<QStringView, N> &list, QStringView word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Splits at every scalar the predicate marks as a separator; empty pieces are dropped.
template <class IsSeparator>
QStringList splitScalars(QStringView text, IsSeparator isSeparator)
{
    QStringList pieces;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const auto [scalar, width] = scalarAt(text, i);
        if (isSeparator(scalar)) {
            if (i > start)
                pieces.append(text.mid(start, i - start).toString());
            // The next piece starts after the separator; consecutive separators leave start equal
            // to i, so no empty piece is appended.
            start = i + width;
        }
        i += width;
    }
    if (text.size() > start)
        pieces.append(text.mid(start).toString());
    return pieces;
}

QStringView trimPunctuation(QStringView text)
{
    auto isPunctuationAt = [&](qsizetype index, qsizetype &width) {
        const ScalarAt at = scalarAt(text, index);
        width = at.width;
        return QChar::isPunct(at.scalar);
    };
    qsizetype begin = 0;
    qsizetype width = 1;
    while (begin < text.size() && isPunctuationAt(begin, width))
        begin += width;
    qsizetype end = text.size();
    while (end > begin) {
        qsizetype last = end - 1;
        // Steps back over a whole surrogate pair when the last unit is its low half, so the pair
        // is tested as one scalar.
        if (text[last].isLowSurrogate() && last > begin && text[last - 1].isHighSurrogate())
            --last;
        if (!isPunctuationAt(last, width))
            break;
        end = last;
    }
    return text.mid(begin, end - begin);
}

QSet<QString> tokens(QStringView text)
{
    QSet<QString> result;
    const QString lowered = normalized(text);
    // Anything not a letter or digit separates: "C++ & REST-APIs" yields "c", "rest" and "apis",
    // and "c" is then dropped for length.
    for (const QString &piece : splitScalars(lowered, [](char32_t s) { return !isAlphanumericScalar(s); })) {
        if (graphemeCount(piece) >= minimumTokenLength && !contains(stopWords, piece))
            result.insert(piece);
    }
    return result;
}

} // namespace

QString normalized(QStringView text)
{
    return splitScalars(text, [](char32_t s) { return QChar::isSpace(s); }).join(u' ').toLower();
}

bool isAcknowledgment(QStringView text)
{
    const QString words = normalized(text);
    // Only the whole normalized text without surrounding punctuation is matched: "  OK!! " becomes
    // "ok" and matches, while "ok, next question" does not.
    return contains(acknowledgements, trimPunctuation(words));
}

bool eligible(QStringView text, Speaker speaker)
{
    if (isAcknowledgment(text))
        return false;
    switch (speaker) {
    case Speaker::interviewer:
        return graphemeCount(text) > interviewerMinimumExclusive;
    case Speaker::candidate: {
        // Words are counted by the space character only.
        if (text.split(u' ', Qt::SkipEmptyParts).size() > candidateWordsExclusive)
            return true;
        qsizetype ideographs = 0;
        // Ideographs are counted on the raw text, so a Chinese answer without spaces can still
        // pass by length.
        for (const char32_t scalar : text.toUcs4()) {
            if (isCjkScalar(scalar))
                ++ideographs;
        }
        return ideographs > candidateIdeographsExclusive;
    }
    }
    return false;
}

QList<KnowledgeItem> retrieve(QStringView query, const QList<KnowledgeItem> &items, qsizetype limit)
{
    // The query's keyword set is built once; an entry scores the number of distinct query keywords
    // found in its title and body together.
    const QSet<QString> wanted = tokens(query);
    struct Scored {
        qsizetype score;
        const KnowledgeItem *item;
    };
    QList<Scored> scored;
    for (const KnowledgeItem &item : items) {
        if (!item.selected || item.body.isEmpty())
            continue;
        const qsizetype score = tokens(QString(item.title + u' ' + item.body)).intersect(wanted).size();
        if (score > 0)
            scored.append({score, &item});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });

    QList<KnowledgeItem> result;
    // A limit of zero or less yields an empty list.
    for (qsizetype i = 0; i < std::min(limit, scored.size()); ++i)
        result.append(*scored[i].item);
    return result;
}

} // namespace brivane::TextPolicy
