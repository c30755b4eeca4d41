/*
 * Extracts the preview text of a knowledge entry. answer turns CRLF into LF, splits the text into
 * lines and skips leading blank and heading lines. Only when the first content line starts with
 * "Question:" and the next non-blank line starts with "Answer:" does it return just the answer;
 * any other shape returns everything from the first content line on. Patterns are compiled once in
 * function-local statics and matched case-insensitively against lines trimmed of separators and
 * controls.
 */
#include "core/library/KnowledgePreview.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"

#include <QStringList>

namespace brivane {

namespace {

QRegularExpression pattern(const QString &source)
{
    // Every pattern shares case-insensitive matching, so "question:" and "ANSWER:" are recognised
    // too.
    return unicodeRegex(source, QRegularExpression::CaseInsensitiveOption);
}

// Heading lines of rehearsed answers: the conversation and organisation, or the language
// and length of a spoken script.
const QList<QRegularExpression> &headerPatterns()
{
    // Compiled once; each pattern is anchored with ^ and tested against a trimmed line, so leading
    // indentation does not hide a heading.
    static const QList<QRegularExpression> patterns {
        pattern(QStringLiteral("^(?:HR call(?:\\s*/\\s*EM phone screen)?|EM phone screen)\\s*\u00B7")),
        pattern(QStringLiteral("^(?:英文|中文|中英文)口语稿\\s*[｜|].*(?:秒|分钟)\\s*$")),
        pattern(QStringLiteral("^(?:Difficult feedback|Harbor Systems|Meridian\\s*/\\s*Lumen Health)\\s*\u00B7")),
    };
    return patterns;
}

QString trimmedLine(const QString &line)
{
    return trimSeparatorsAndControls(line);
}

bool isBlank(const QString &line)
{
    return trimmedLine(line).isEmpty();
}

bool isHeader(const QString &line)
{
    const QString trimmed = trimmedLine(line);
    for (const QRegularExpression &header : headerPatterns()) {
        if (header.match(trimmed).hasMatch())
            return true;
    }
    return false;
}

QString joinFrom(const QStringList &lines, qsizetype first)
{
    return lines.mid(first).join(u'\n');
}

// Returns -1 when only blank lines follow, which answer reads as there being no further content.
qsizetype nextNonBlank(const QStringList &lines, qsizetype after)
{
    for (qsizetype index = after + 1; index < lines.size(); ++index) {
        if (!isBlank(lines[index]))
            return index;
    }
    return -1;
}

} // namespace

QString KnowledgePreview::answer(const QString &text)
{
    static const QRegularExpression question = pattern(QStringLiteral("^Question:\\s*\\S"));
    static const QRegularExpression answerMarker = pattern(QStringLiteral("^Answer:\\s*"));

    QString normalised = text;
    // Only CRLF pairs are replaced, so a lone CR is never treated as a line break.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalised.split(u'\n');

    qsizetype first = 0;
    // For example, the lines "", a heading, then "Question: Why?" leave first at index 2.
    while (first < lines.size() && (isBlank(lines[first]) || isHeader(lines[first])))
        ++first;
    if (first == lines.size())
        return {};

    // A question needs a non-space character after the colon, so a bare "Question:" line is shown
    // as ordinary body text.
    if (!question.match(trimmedLine(lines[first])).hasMatch())
        return joinFrom(lines, first);

    const qsizetype answerLine = nextNonBlank(lines, first);
    if (answerLine < 0)
        return joinFrom(lines, first);
    const QString trimmed = trimmedLine(lines[answerLine]);
    const QRegularExpressionMatch marker = answerMarker.match(trimmed);
    if (!marker.hasMatch())
        return joinFrom(lines, first);

    // Text after the marker on the same line is kept together with the lines that follow it,
    // untrimmed: "Answer: Because" followed by "more" gives "Because\nmore".
    const QString rest = trimmed.mid(marker.capturedEnd());
    if (!rest.isEmpty()) {
        // Avoids a trailing line feed when the answer line is the last line.
        if (answerLine + 1 == lines.size())
            return rest;
        return rest + u'\n' + joinFrom(lines, answerLine + 1);
    }
    const qsizetype body = nextNonBlank(lines, answerLine);
    // A bare "Answer:" line takes its body from the next non-blank line, and yields an empty
    // string when there is none.
    return body < 0 ? QString() : joinFrom(lines, body);
}

} // namespace brivane
