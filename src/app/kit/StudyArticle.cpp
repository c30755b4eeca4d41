/*
 * Splits a study article's Markdown into the visible body and the hidden analysis, using a
 * title-stripping regex and plain string splits. It keeps no state.
 */
#include "app/kit/StudyArticle.h"

#include "core/foundation/UnicodeRegex.h"

namespace brivane {

namespace {

const QRegularExpression &leadingTitle()
{
    // \A anchors at the very start of the text, so only a first-line title is removed, e.g. "#
    // Trees\n\nBody" leaves "Body".
    static const QRegularExpression pattern = unicodeRegex(QStringLiteral(R"(\A# [^\n]+\n+)"));
    return pattern;
}

} // namespace

QStringList StudyArticle::parts(const QString &markdown)
{
    QString body = markdown;
    body.remove(leadingTitle());
    return body.split(analysisHeading);
}

QString StudyArticle::analysis(const QStringList &parts)
{
    if (parts.size() < 2)
        return {};
    // Rejoining the later parts with the heading restores the text as written, e.g. parts [a, b,
    // c] give heading + b + heading + c.
    return analysisHeading + parts.mid(1).join(analysisHeading);
}

QString StudyArticle::paragraphText(const QString &text)
{
    if (text.startsWith(u"- ") || text.startsWith(u"* ") || text.startsWith(u"+ "))
        return QStringLiteral("• ") + text.mid(2);
    return text;
}

} // namespace brivane
