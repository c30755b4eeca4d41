#include "core/panel/InlineMarkdown.h"

#include <gtest/gtest.h>

using namespace brivane;
using Span = InlineMarkdown::Span;

namespace inline_markdown_test {

Span plain(const char *text)
{
    return Span {QString::fromUtf8(text)};
}

Span strong(const char *text)
{
    return Span {QString::fromUtf8(text), true};
}

Span emphasis(const char *text)
{
    return Span {QString::fromUtf8(text), false, true};
}

Span code(const char *text)
{
    return Span {QString::fromUtf8(text), false, false, true};
}

TEST(InlineMarkdownTest, ParsesInlineSyntaxIntoPlainPieces)
{
    struct Case {
        const char *name;
        const char *text;
        QList<Span> expected;
    };
    const QList<Case> cases {
        {"plain", "just text", {plain("just text")}},
        {"strong", "a **bold** b", {plain("a "), strong("bold"), plain(" b")}},
        {"strong underscores", "__x__", {strong("x")}},
        {"emphasis", "an *idea*", {plain("an "), emphasis("idea")}},
        {"intraword underscore stays", "snake_case_name", {plain("snake_case_name")}},
        {"strong and emphasis", "***both***", {Span {QStringLiteral("both"), true, true}}},
        {"nested emphasis in strong", "**a *b* c**",
            {strong("a "), Span {QStringLiteral("b"), true, true}, strong(" c")}},
        {"code span", "call `f(x)` now", {plain("call "), code("f(x)"), plain(" now")}},
        {"markers inside code stay", "`**not**`", {code("**not**")}},
        {"double backtick code", "``a ` b``", {code("a ` b")}},
        {"strikethrough", "~~old~~ new", {Span {QStringLiteral("old"), false, false, false, true}, plain(" new")}},
        {"unclosed markers stay text", "2 * 3 and **open", {plain("2 * 3 and **open")}},
        {"unclosed backtick stays text", "a `b", {plain("a `b")}},
        {"link shows its text only", "see [the docs](https://example.com) here", {plain("see the docs here")}},
        {"bold link text", "[**x**](u)", {strong("x")}},
        {"image shows its alt text", "![a chart](chart.png)", {plain("a chart")}},
        {"autolink shows the address", "<https://example.com/a>", {plain("https://example.com/a")}},
        {"html stays text", "<b>hi</b> & <i>", {plain("<b>hi</b> & <i>")}},
        {"escapes", "\\*not\\* a \\`tick", {plain("*not* a `tick")}},
        {"bracket without destination", "[just brackets]", {plain("[just brackets]")}},
        {"space after opener", "a * b *", {plain("a * b *")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InlineMarkdown::parse(QString::fromUtf8(c.text)), c.expected) << c.name;
}

TEST(InlineMarkdownTest, DeepNestingStaysText)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("[*");
    text += u'x';
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("*](u)");
    QString shown;
    for (const InlineMarkdown::Span &span : InlineMarkdown::parse(text))
        shown += span.text;
    EXPECT_TRUE(shown.contains(u'x'));
    EXPECT_LT(shown.size(), text.size()); // the outer levels are parsed
    EXPECT_TRUE(shown.contains(QStringLiteral("[*"))); // the deepest ones stay as typed
}

TEST(InlineMarkdownTest, KeptLinkTargetsStayWithTheirText)
{
    using Span = InlineMarkdown::Span;
    const auto spans = InlineMarkdown::parse(
        QStringLiteral("see [the **docs**](https://example.com/a \"title\") and [b](<https://x.org/b c>) ![i](p.png)"),
        InlineMarkdown::Links::keep);
    const QList<Span> expected {
        Span {QStringLiteral("see ")},
        Span {QStringLiteral("the "), false, false, false, false, QStringLiteral("https://example.com/a")},
        Span {QStringLiteral("docs"), true, false, false, false, QStringLiteral("https://example.com/a")},
        Span {QStringLiteral(" and ")},
        Span {QStringLiteral("b"), false, false, false, false, QStringLiteral("https://x.org/b c")},
        // Images keep showing their alt text only.
        Span {QStringLiteral(" i")},
    };
    EXPECT_EQ(spans, expected);
}

// Lines made to send the reader over the rest of the text again from every marker (a
// thousand unclosed "[", "*a ", "<" or "[a](") read in one pass, to what they say.
TEST(InlineMarkdownTest, HostileLinesReadAsTheirText)
{
    constexpr qsizetype size = 64 * 1024;
    const auto many = [](const char *piece) {
        const QString text = QString::fromUtf8(piece);
        return text.repeated(size / text.size());
    };
    const auto linked = [](const char *text, const char *target) {
        return Span {QString::fromUtf8(text), false, false, false, false, QString::fromUtf8(target)};
    };
    struct Case {
        const char *name;
        QString text;
        QList<Span> expected;
    };
    const QList<Case> cases {
        {"open brackets", many("["), {Span {many("[")}}},
        {"open images", many("!["), {Span {many("![")}}},
        {"emphasis openers", many("*a "), {Span {many("*a ")}}},
        {"underscore openers", many("_a "), {Span {many("_a ")}}},
        {"strikethrough openers", many("~~a "), {Span {many("~~a ")}}},
        {"angle brackets", many("<"), {Span {many("<")}}},
        {"links without a closed destination", many("[a]("), {Span {many("[a](")}}},
        {"emphasis openers, then strong text", many("*a ") + u" **b**"_qs, {Span {many("*a ") + u" "_qs}, strong("b")}},
        {"open brackets, then a link", many("[") + u"[x](y)"_qs, {Span {many("[")}, linked("x", "y")}},
        {"angle brackets, then an address", many("<") + u"<https://a.example>"_qs,
            {Span {many("<") + u"https://a.example"_qs}}},
        {"open destinations, then a link", many("(") + u"[x](y)"_qs, {Span {many("(")}, linked("x", "y")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InlineMarkdown::parse(c.text, InlineMarkdown::Links::keep), c.expected) << c.name;
}

} // namespace inline_markdown_test
