/*
 * Reduces free text to a keyword line. keywords lower-cases a bounded prefix, splits it with
 * wordTokens, and keeps tokens that pass the length, stop-word, character and duplicate checks
 * until the word limit is reached. The stop-word set is built once from stopWordText on first use.
 */
#include "core/knowledge/SharedQuery.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/WordTokens.h"

#include <QStringList>

namespace brivane {

namespace {

// Letters, marks and digits only: a word with an apostrophe, hyphen, dot or symbol is
// dropped whole.
bool isAlphanumericWord(const QString &word)
{
    // Every UCS-4 scalar must pass, so a single symbol rejects the word. An empty word would pass
    // all_of but is already dropped by the length check.
    const QList<uint> scalars = word.toUcs4();
    return std::all_of(scalars.cbegin(), scalars.cend(),
        [](uint scalar) { return isAlphanumericScalar(static_cast<char32_t>(scalar)); });
}

} // namespace

const QString &SharedQuery::stopWordText()
{
    static const QString text = QStringLiteral(
        "a an the and of to i you your is it in for with that this what how why tell me about have do does can could "
        "would should on as at by from we our they their be are was were has had will not 我 你 的 了 是 和 在 什么 "
        "如何 "
        "为什么 请 我们");
    return text;
}

const QSet<QString> &SharedQuery::stopWords()
{
    // This static local is initialized once, on the first call.
    static const QSet<QString> words = [] {
        const QStringList list = stopWordText().split(u' ', Qt::SkipEmptyParts);
        return QSet<QString>(list.cbegin(), list.cend());
    }();
    return words;
}

QString SharedQuery::keywords(QStringView text)
{
    const QString lowered = graphemePrefix(text, maxInputCharacters).toLower();
    const QSet<QString> &stop = stopWords();
    QStringList taken;
    QSet<QString> seen;
    for (const QString &token : wordTokens(lowered)) {
        const qsizetype length = graphemeCount(token);
        // Length is counted with graphemeCount, so a single-character token is dropped because the
        // minimum is 2.
        if (length < minWordCharacters || length > maxWordCharacters || stop.contains(token)
            || !isAlphanumericWord(token) || seen.contains(token))
            continue;
        seen.insert(token);
        taken.append(token);
        if (taken.size() >= maxWords)
            break;
    }
    // Up to 32 words of up to 80 characters can exceed the line cap, so the joined line is cut
    // again. The cut may fall inside a word.
    return graphemePrefix(taken.join(u' '), maxLineCharacters);
}

} // namespace brivane
