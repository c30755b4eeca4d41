#include "core/panel/CodeComments.h"

#include <gtest/gtest.h>

using namespace brivane;
using Token = CodeComments::Token;

namespace code_comments_test {

Token code(const char *text)
{
    return Token {QString::fromUtf8(text), false};
}

Token comment(const char *text)
{
    return Token {QString::fromUtf8(text), true};
}

struct TokenCase {
    const char *name;
    const char *language;
    const char *code;
    QList<Token> expected;
};

TEST(CodeCommentsTest, CutsCommentsByLanguageFamily)
{
    const QList<TokenCase> cases {
        {"hash comment after code", "Python", "x = 1  # one\ny = 2",
            {code("x = 1  "), comment("# one"), code("\ny = 2")}},
        {"hash inside a string", "py", "s = \"#no\" # yes", {code("s = \"#no\" "), comment("# yes")}},
        {"triple quote hides hashes", "python", "'''a # b'''\n#c", {code("'''a # b'''\n"), comment("#c")}},
        {"shell family", "ZSH", "echo hi # note", {code("echo hi "), comment("# note")}},
        {"line and block comments", "js", "a(); // x\n/* y */b",
            {code("a(); "), comment("// x"), code("\n"), comment("/* y */"), code("b")}},
        {"unclosed block comment runs to the end", "ts", "a /* open\nstill", {code("a "), comment("/* open\nstill")}},
        {"slashes in a string", "java", "s = \"http://x\"; // c", {code("s = \"http://x\"; "), comment("// c")}},
        {"regex literal with slashes in a class", "javascript", "const r = /[//]+/g; // c",
            {code("const r = /[//]+/g; "), comment("// c")}},
        {"regex literal after return", "JS", "return /a\\/b/i;", {code("return /a\\/b/i;")}},
        {"division is not a literal start", "js", "a = b / c // d", {code("a = b / c "), comment("// d")}},
        {"hash is not a C comment", "swift", "#if DEBUG // x", {code("#if DEBUG "), comment("// x")}},
        {"sql in capitals", "SQL", "SELECT 1 -- one\n/* two */",
            {code("SELECT 1 "), comment("-- one"), code("\n"), comment("/* two */")}},
        {"sql string keeps dashes", "postgres", "SELECT '--x' -- y", {code("SELECT '--x' "), comment("-- y")}},
        {"unknown language", "haskell", "-- not cut", {code("-- not cut")}},
        {"empty code of a known language", "python", "", {}},
        {"empty code of an unknown language", "", "", {code("")}},
        {"comment only", "rb", "# all", {comment("# all")}},
        {"crlf ends a line comment", "go", "a // b\r\nc", {code("a "), comment("// b"), code("\r\nc")}},
    };
    for (const TokenCase &c : cases) {
        const QString text = QString::fromUtf8(c.code);
        const QList<Token> tokens = CodeComments::tokens(text, QString::fromUtf8(c.language));
        EXPECT_EQ(tokens, c.expected) << c.name;
        QString joined;
        for (const Token &token : tokens)
            joined += token.text;
        EXPECT_EQ(joined, text) << c.name;
    }
}

TEST(CodeCommentsTest, LongCodesAreReturnedWholeAboveTheLimit)
{
    const QString tail = QStringLiteral("\n# end");
    QString atLimit = QString(CodeComments::maximumLength - tail.size(), u'x') + tail;
    ASSERT_EQ(atLimit.size(), 150'000);
    const QList<Token> cut = CodeComments::tokens(atLimit, QStringLiteral("python"));
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut.last().comment);

    const QString overLimit = u'x' + atLimit;
    EXPECT_EQ(CodeComments::tokens(overLimit, QStringLiteral("python")), (QList<Token> {Token {overLimit, false}}));
}

} // namespace code_comments_test
