#include "app/look/CodePresentation.h"

#include "app/look/InterviewGlass.h"
#include "core/foundation/UnicodeRegex.h"

#include <QRegularExpression>

namespace brivane {

namespace {

QString expressionFor(const QString &commentPattern)
{
    // Strings first, then comments, then keywords: a comment marker inside a string stays
    // part of the string and a keyword inside either is not coloured.
    const QString single = QStringLiteral(R"('(?:\\[\s\S]|[^'\\])*')");
    // Lazy up to the closing triple quote or the end of the text, so an unclosed triple-quoted
    // string colours everything after it.
    const QString tripleSingle = QStringLiteral(R"('''[\s\S]*?(?:'''|\z))");
    QString pattern = QStringLiteral("(?:");
    // Triple quotes come before single ones; otherwise a triple-quoted opening would match as an
    // empty string followed by a lone quote.
    pattern += QString(tripleSingle).replace(u'\'', u'"') + u'|';
    pattern += tripleSingle + u'|';
    pattern += QString(single).replace(u'\'', u'"') + u'|';
    pattern += single + u'|';
    // The single-quote pattern with backticks gives template strings.
    pattern += QString(single).replace(u'\'', u'`');
    pattern += QStringLiteral(")|(?:") + commentPattern + QStringLiteral(")|(?:");
    // Word boundaries keep "for" in "format" or "return" in "returned" uncoloured.
    pattern += QStringLiteral(
        R"(\b(?:def|class|return|if|elif|else|for|while|in|is|not|and|or|import|from|as|with|try|except|finally|raise|)"
        R"(yield|lambda|pass|break|continue|True|False|None|async|await|func|let|var|const|function|new|throw|throws|)"
        R"(catch|guard|switch|case|default|struct|enum|public|private|static|true|false|null|nil|void|int|double|float|)"
        R"(bool)\b)");
    pattern += u')';
    return pattern;
}

const QRegularExpression &hashExpression()
{
    // Hash comments run to the end of the line.
    static const QRegularExpression expression = unicodeRegex(expressionFor(QStringLiteral(R"(#[^\n]*)")));
    return expression;
}

const QRegularExpression &cStyleExpression()
{
    static const QRegularExpression expression
        = unicodeRegex(expressionFor(QStringLiteral(R"(//[^\n]*|/\*[\s\S]*?(?:\*/|\z))")));
    return expression;
}

CharacterStyle codeStyle(double size)
{
    CharacterStyle style;
    style.family = CharacterStyle::Family::monospace;
    style.size = size;
    style.color = InterviewGlass::ink();
    return style;
}

} // namespace

QColor CodePresentation::background()
{
    static const QColor colour = QColor::fromRgbF(0.95f, 0.97f, 0.98f);
    return colour;
}

QColor CodePresentation::comment()
{
    static const QColor colour = QColor::fromRgbF(0.22f, 0.43f, 0.32f);
    return colour;
}

QColor CodePresentation::keyword()
{
    static const QColor colour = QColor::fromRgbF(0.46f, 0.23f, 0.61f);
    return colour;
}

QColor CodePresentation::string()
{
    static const QColor colour = QColor::fromRgbF(0.57f, 0.31f, 0.15f);
    return colour;
}

QColor CodePresentation::borderColor()
{
    return QColor::fromRgbF(0.78f, 0.84f, 0.87f);
}

bool CodePresentation::usesHashComments(const QString &code, const QString &language)
{
    static const QRegularExpression pythonLines
        = unicodeRegex(QStringLiteral(R"((?m)^\s*(?:def |from \w+ import |import |#))"));
    static const QStringList hashLanguages {QStringLiteral("bash"), QStringLiteral("sh"), QStringLiteral("shell"),
        QStringLiteral("ruby"), QStringLiteral("r"), QStringLiteral("yaml"), QStringLiteral("yml")};
    const QString lower = language.toLower();
    // The language is compared in lower case, so "Python" also counts.
    if (lower == u"python" || lower == u"py")
        return true;
    // Example: no language and a line "  import os" selects hash comments.
    if (language.isEmpty() && pythonLines.match(code).hasMatch())
        return true;
    return hashLanguages.contains(lower);
}

StyledText CodePresentation::highlighted(const QString &code, double size, const QString &language)
{
    const CharacterStyle plain = codeStyle(size);
    const ParagraphStyle paragraph;
    const QRegularExpression &expression = usesHashComments(code, language) ? hashExpression() : cStyleExpression();

    StyledText result;
    qsizetype cursor = 0;
    auto matches = expression.globalMatch(code);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        const qsizetype length = match.capturedLength();
        if (length == 0)
            continue;
        // Text between matches keeps the plain code style.
        if (cursor < start)
            result.append(code.mid(cursor, start - cursor), plain, paragraph);
        const QStringView matched = QStringView(code).mid(start, length);
        CharacterStyle coloured = plain;
        // The alternatives start differently, so the first characters tell which one matched; a
        // "#" inside a string never reaches here because the string match takes it whole.
        if (matched.startsWith(u'#') || matched.startsWith(u"//") || matched.startsWith(u"/*"))
            coloured.color = comment();
        else if (matched.startsWith(u'"') || matched.startsWith(u'\'') || matched.startsWith(u'`'))
            coloured.color = string();
        else
            coloured.color = keyword();
        result.append(matched.toString(), coloured, paragraph);
        // Continues after the match, so matched text is appended once.
        cursor = start + length;
    }
    // Whatever follows the last match is appended plain.
    if (cursor < code.size())
        result.append(code.mid(cursor), plain, paragraph);
    return result;
}

StyledText CodePresentation::block(const QString &code, double size, const QString &language)
{
    QString text = code;
    // The line feed is added before highlighting, so it takes the plain style.
    if (!text.endsWith(u'\n'))
        text += u'\n';
    StyledText result = highlighted(text, size, language);

    ParagraphStyle paragraph;
    paragraph.lineSpacing = 3;
    paragraph.paragraphSpacing = 0;
    // Example: size 13 gives tab stops every 31.2 points.
    paragraph.defaultTabInterval = size * 2.4;
    paragraph.codeFrame = CodeFrame {background(), borderColor(), 10, 0.5, 8, 0};
    // Replaces the default paragraph style used during highlighting across the whole text.
    result.setParagraphStyle(paragraph);
    return result;
}

} // namespace brivane
