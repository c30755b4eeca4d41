/*
 * Splits code into comment and plain tokens using one regular expression per language family, with
 * the family chosen by a case-insensitive name lookup. In each expression the string alternatives
 * (and, for C-like code, regex literals) come before the named comment group, so a global match
 * consumes a string whole. Only matches of the comment group become comment tokens, and the text
 * between them becomes plain tokens. Each expression is built once and kept in a static.
 */
#include "core/panel/CodeComments.h"

#include "core/foundation/UnicodeRegex.h"

#include <QRegularExpression>

namespace brivane {

namespace {

enum class Family { hash, cLike, sql, none };

Family familyOf(const QString &language)
{
    // Names are compared after lower-casing, so "Python" and "PY" both select the hash family.
    static const QStringList hash {QStringLiteral("python"), QStringLiteral("py"), QStringLiteral("bash"),
        QStringLiteral("sh"), QStringLiteral("shell"), QStringLiteral("zsh"), QStringLiteral("ruby"),
        QStringLiteral("rb"), QStringLiteral("yaml"), QStringLiteral("yml")};
    static const QStringList cLike {QStringLiteral("javascript"), QStringLiteral("js"), QStringLiteral("jsx"),
        QStringLiteral("typescript"), QStringLiteral("ts"), QStringLiteral("tsx"), QStringLiteral("swift"),
        QStringLiteral("java"), QStringLiteral("c"), QStringLiteral("cpp"), QStringLiteral("c++"),
        QStringLiteral("csharp"), QStringLiteral("cs"), QStringLiteral("go"), QStringLiteral("rust"),
        QStringLiteral("rs"), QStringLiteral("css")};
    static const QStringList sql {
        QStringLiteral("sql"), QStringLiteral("postgresql"), QStringLiteral("postgres"), QStringLiteral("mysql")};
    const QString lower = language.toLower();
    if (hash.contains(lower))
        return Family::hash;
    if (cLike.contains(lower))
        return Family::cLike;
    if (sql.contains(lower))
        return Family::sql;
    return Family::none;
}

QString expressionFor(Family family)
{
    // Strings first, so that a comment marker inside one stays inside it.
    const QString single = QStringLiteral(R"('(?:\\[\s\S]|[^'\\])*')");
    // The (?:'''|$) ending lets an unclosed triple-quoted string still match as one string.
    const QString tripleSingle = QStringLiteral(R"('''[\s\S]*?(?:'''|$))");
    QString pattern;
    // Triple quotes come before single ones because alternation takes the first alternative that
    // matches: """x""" is one string, not "" then "x" then "".
    pattern += QString(tripleSingle).replace(u'\'', u'"') + u'|';
    pattern += tripleSingle + u'|';
    pattern += QString(single).replace(u'\'', u'"') + u'|';
    pattern += single + u'|';
    pattern += QString(single).replace(u'\'', u'`') + u'|';
    if (family == Family::cLike)
        pattern += QStringLiteral(
            R"((?:[=(:,!&|?;{}]|\breturn)\s*/(?![/*])(?:\\.|\[(?:\\.|[^\]\\\r\n])*\]|[^/\\\r\n])+/[a-z]*|)");
    QString comment;
    switch (family) {
    case Family::hash:
        comment = QStringLiteral(R"(#[^\r\n]*)");
        break;
    case Family::cLike:
        comment = QStringLiteral(R"(//[^\r\n]*|/\*[\s\S]*?(?:\*/|$))");
        break;
    case Family::sql:
        comment = QStringLiteral(R"(--[^\r\n]*|/\*[\s\S]*?(?:\*/|$))");
        break;
    case Family::none:
        break;
    }
    pattern += QStringLiteral("(?<comment>") + comment + u')';
    return pattern;
}

const QRegularExpression &expression(Family family)
{
    static const QRegularExpression hash = unicodeRegex(expressionFor(Family::hash));
    static const QRegularExpression cLike = unicodeRegex(expressionFor(Family::cLike));
    static const QRegularExpression sql = unicodeRegex(expressionFor(Family::sql));
    switch (family) {
    case Family::hash:
        return hash;
    case Family::cLike:
        return cLike;
    // Only sql reaches here, because tokens returns before asking for Family::none.
    default:
        return sql;
    }
}

} // namespace

QList<CodeComments::Token> CodeComments::tokens(const QString &code, const QString &language)
{
    const Family family = familyOf(language);
    if (family == Family::none || code.size() > maximumLength)
        return {Token {code, false}};
    const QRegularExpression &regex = expression(family);
    // The comment group is looked up by name so its index does not depend on the alternatives
    // before it.
    const int commentGroup = regex.namedCaptureGroups().indexOf(QStringLiteral("comment"));
    if (commentGroup < 0)
        return {Token {code, false}};

    QList<Token> result;
    qsizetype cursor = 0;
    auto matches = regex.globalMatch(code);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart(commentGroup) < 0)
            continue; // a string or a literal stays inside the surrounding text
        const qsizetype start = match.capturedStart(commentGroup);
        const qsizetype end = match.capturedEnd(commentGroup);
        // Text since the last comment, strings included, becomes one plain token; adjacent
        // comments produce no empty token between them.
        if (cursor < start)
            result.append(Token {code.mid(cursor, start - cursor), false});
        result.append(Token {code.mid(start, end - start), true});
        cursor = end;
    }
    // The tail after the last comment. For "x = 1 // one" in js there is none, giving ("x = 1 ",
    // plain) then ("// one", comment).
    if (cursor < code.size())
        result.append(Token {code.mid(cursor), false});
    return result;
}

} // namespace brivane
