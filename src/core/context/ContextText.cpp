/*
 * Provides the two shared case-insensitive patterns, each compiled once on first use and then
 * reused, and a line splitter that returns views into the caller's text.
 */
#include "core/context/ContextText.h"

#include "core/foundation/UnicodeRegex.h"

namespace brivane::ContextText {

const QRegularExpression &constraintExpression()
{
    // A single digit anywhere is enough for a match, so almost any line with a number counts as a
    // constraint.
    static const QRegularExpression expression = unicodeRegex(
        QStringLiteral(R"(\d|\b(no|not|never|without|cannot|can't|must|only|unless|if|would|could|might|hypothetical|)"
                       R"(constraint|return|func|def|class)\b|O\(|[{}=<>]|不|没|不能|必须|假如|如果)"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

const QRegularExpression &topicChangeExpression()
{
    static const QRegularExpression expression = unicodeRegex(
        QStringLiteral(
            R"(\b(next question|next problem|moving on|different topic|new topic)\b|下一题|下一个问题|换个话题)"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

namespace {

constexpr bool isNewline(char16_t unit)
{
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

} // namespace

QList<QStringView> lines(QStringView text)
{
    QList<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i].unicode())) {
            // Each view points into `text`, so the list is usable only while the caller's string
            // lives.
            out.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // This append always runs, so a text ending in a break yields a final empty line.
    out.append(text.mid(start));
    return out;
}

} // namespace brivane::ContextText
