/*
 * Stateless rules over recognised screen text, built on two regexes that are compiled once as
 * function statics, plus fixed word lists. normalized and isChrome share one chrome test, which
 * matches whole clock lines and exact control labels. imageReason returns the first reason that
 * applies, checked in a fixed order. relevant compares the significant words of the question and
 * the text, and otherwise falls back to words in the question that ask about the screen.
 */
#include "core/policy/ScreenTextPolicy.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace brivane {

namespace {

// Longer uncertain text is worth a picture.
constexpr qsizetype uncertainTextCharacters = 40;
// Relevance compares words of at least this many characters.
constexpr qsizetype relevantWordCharacters = 4;

const QRegularExpression &clockPattern()
{
    // Matches only a whole line that is a clock, such as "9:05" or "12:30:15 pm". Because callers
    // lower-case the line first, "PM" also matches.
    static const QRegularExpression pattern = unicodeRegex(QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2})?(\\s*(am|pm))?$"));
    return pattern;
}

const QRegularExpression &codePattern()
{
    // Case-insensitive. It matches keyword-plus-space forms, for/while with a parenthesis, O(...)
    // notation, "=>", "==", "!=", or a quoted key followed by a colon. Any single hit counts as
    // code.
    static const QRegularExpression pattern
        = unicodeRegex(QStringLiteral("(?i)\\b(def |func |class |return |select .+from "
                                      "|for\\s*\\(|while\\s*\\(|o\\([^)]+\\))|=>|==|!=|\\\"[^\\\"\\n]+\\\"\\s*:"));
    return pattern;
}

bool isChromeForm(const QString &trimmedLower)
{
    static const QSet<QString> labels {
        QStringLiteral("mute"),
        QStringLiteral("unmute"),
        QStringLiteral("share screen"),
        QStringLiteral("stop sharing"),
        QStringLiteral("leave meeting"),
        QStringLiteral("new tab"),
        QStringLiteral("enter full screen"),
        QStringLiteral("exit full screen"),
    };
    // The label must be the entire line, so "mute" matches but "mute all" does not.
    return clockPattern().match(trimmedLower).hasMatch() || labels.contains(trimmedLower);
}

bool containsAny(const QString &text, std::initializer_list<QStringView> needles)
{
    // This is a plain substring test, so a needle also matches inside longer words.
    return std::any_of(needles.begin(), needles.end(), [&](QStringView needle) { return text.contains(needle); });
}

// Lower-cased pieces between non-alphanumerics, long enough to mean something, without
// the stop words.
QSet<QString> relevanceWords(const QString &text)
{
    static const QSet<QString> stopWords {
        QStringLiteral("this"),
        QStringLiteral("that"),
        QStringLiteral("with"),
        QStringLiteral("from"),
        QStringLiteral("your"),
        QStringLiteral("what"),
        QStringLiteral("about"),
        QStringLiteral("would"),
        QStringLiteral("have"),
        QStringLiteral("there"),
        QStringLiteral("which"),
        QStringLiteral("using"),
        QStringLiteral("please"),
    };
    QSet<QString> words;
    auto keep = [&](QString &piece) {
        // Keeps pieces of at least four characters as counted by graphemeCount. "the" is too
        // short, while "this" is long enough and is removed by the stop-word list instead.
        if (graphemeCount(piece) >= relevantWordCharacters && !stopWords.contains(piece))
            words.insert(piece);
        piece.clear();
    };
    QString piece;
    const QList<uint> scalars = text.toLower().toUcs4();
    for (const uint value : scalars) {
        const auto scalar = char32_t(value);
        if (isAlphanumericScalar(scalar))
            piece.append(QStringView(QChar::fromUcs4(scalar)));
        else
            keep(piece);
    }
    // Flushes the last piece when the text ends on a letter or number.
    keep(piece);
    return words;
}

} // namespace

QString ScreenTextPolicy::normalized(const QString &text)
{
    QStringList kept;
    // SkipEmptyParts drops empty lines before each remaining line is simplified.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString collapsed = line.simplified();
        // The chrome test uses the lower-cased form, but the kept line keeps its original case.
        if (isChromeForm(collapsed.toLower()))
            continue;
        kept.append(collapsed);
    }
    return kept.join(u'\n');
}

bool ScreenTextPolicy::isChrome(const QString &line)
{
    // This trims only the ends, while normalized also collapses inner white space before applying
    // the same test.
    return isChromeForm(line.trimmed().toLower());
}

bool ScreenTextPolicy::hasCodeStructure(const QString &text)
{
    return codePattern().match(text).hasMatch();
}

std::optional<QString> ScreenTextPolicy::imageReason(const QString &text, bool uncertain, bool manual)
{
    // The reasons are checked in priority order: explicit request, code, diagram words, then long
    // uncertain text. Only the first match is returned.
    if (manual)
        return QStringLiteral("Explicit screen reading");
    if (hasCodeStructure(text))
        return QStringLiteral("Code structure and symbols");
    if (containsAny(text.toLower(),
            {u"diagram", u"architecture", u"flowchart", u"whiteboard", u"schema", u"graph", u"架构", u"流程图",
                u"示意图"}))
        return QStringLiteral("Diagram or spatial structure");
    // Requires strictly more than 40 characters. Uncertain text of exactly 40 gets no picture.
    if (uncertain && graphemeCount(text) > uncertainTextCharacters)
        return QStringLiteral("OCR uncertainty");
    return std::nullopt;
}

bool ScreenTextPolicy::relevant(const QString &question, const QString &text)
{
    // "How does the cache invalidation work" and a screen reading "Cache layer" share the word
    // "cache", so the text is relevant.
    if (relevanceWords(question).intersects(relevanceWords(text)))
        return true;
    // If the question names the screen, a diagram or code, any screen text counts as relevant.
    return containsAny(question.toLower(), {u"screen", u"diagram", u"code", u"图", u"代码"});
}

} // namespace brivane
