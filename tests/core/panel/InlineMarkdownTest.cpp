#include "core/panel/InlineMarkdown.h"

#include <gtest/gtest.h>

using namespace brivane;
using Span = InlineMarkdown::Span;

namespace {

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

} // namespace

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
