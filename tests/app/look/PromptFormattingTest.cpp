/*
 * Checks how prompt text in a light markdown dialect becomes styled paragraphs. render splits
 * lines into paragraphs, turns headings into semibold text, and gives bullets, numbers and quotes
 * a marker, a tab and a head indent. It also applies inline bold, code, italics, strike and link
 * text, and turns fenced code into code blocks. section sends code-kind sections to a code block
 * whose language comes from the title, unless the text already holds a fence.
 */
#include "app/look/CodePresentation.h"
#include "app/look/InterviewGlass.h"
#include "app/look/PanelTextHelpers.h"
#include "app/look/PromptFormatting.h"

#include <gtest/gtest.h>

using namespace brivane;
using brivane::test::paragraphs;

namespace prompt_formatting_test {

// The expected character style for plain ink text at size.
CharacterStyle regular(double size)
{
    CharacterStyle style;
    style.size = size;
    style.color = InterviewGlass::ink();
    return style;
}

// Paragraphs with a marker hang their wrapped lines at the tab stop, which equals the head indent.
ParagraphStyle markerParagraph(double indent)
{
    ParagraphStyle style;
    style.lineSpacing = 2;
    style.paragraphSpacing = 4;
    style.headIndent = indent;
    style.tabStop = indent;
    return style;
}

// Paragraphs without a marker get more space after them than marked ones.
ParagraphStyle plainParagraph()
{
    ParagraphStyle style;
    style.lineSpacing = 2;
    style.paragraphSpacing = 6;
    return style;
}

TEST(PromptFormattingTest, LinesBecomeParagraphsWithMarkers)
{
    struct Case {
        const char *name;
        const char *text;
        double size;
        bool bullet;
        const char *plain;
        QList<double> indents; // head indent of each paragraph
        QList<int> weights; // weight of each paragraph's text after its marker
    };
    const int r = CharacterStyle::regular;
    const int b = CharacterStyle::semibold;
    // The expected indents fit (marker characters + 1) × 0.65 × size, never below 18: "3." at 10
    // gives 19.5, "12)" at 15 gives 39, and a bullet at 13 gives 16.9, raised to 18. In a bullet
    // item only the first line gets a marker.
    const QList<Case> cases {
        {"empty", "", 13, false, "", {}, {}},
        {"blank lines only", "\n  \n\t\n", 13, false, "", {}, {}},
        {"heading", "## Plan", 13, false, "Plan\n", {0}, {b}},
        {"hash without space", "#Plan", 13, false, "#Plan\n", {0}, {r}},
        {"seven hashes", "####### x", 13, false, "####### x\n", {0}, {r}},
        {"bullet at 15", "- one", 15, false, "•\tone\n", {19.5}, {r}},
        {"bullet at 13", "* one", 13, false, "•\tone\n", {18}, {r}},
        {"plus and bullet characters", "+ a\n• b", 13, false, "•\ta\n•\tb\n", {18, 18}, {r, r}},
        {"two-digit number", "12) twelve", 15, false, "12)\ttwelve\n", {39}, {r}},
        {"numbered with full stop", "3. three", 10, false, "3.\tthree\n", {19.5}, {r}},
        {"quote", "> said", 13, false, "›\tsaid\n", {18}, {r}},
        {"quote needs its space", ">said", 13, false, ">said\n", {0}, {r}},
        {"leading spaces dropped", "   lead\n\n  next", 13, false, "lead\nnext\n", {0, 0}, {r, r}},
        {"windows line endings", "a\r\nb\r\n", 13, false, "a\nb\n", {0, 0}, {r, r}},
        {"lone carriage return is no break", "a\rb", 13, false, "a\rb\n", {0}, {r}},
        {"bullet item marks its first line only", "first\nsecond", 13, true, "•\tfirst\nsecond\n", {18, 0}, {r, r}},
        {"bullet item keeps its own marker", "2. two", 13, true, "2.\ttwo\n", {25.35}, {r}},
        {"heading in a bullet item", "# Head", 13, true, "•\tHead\n", {18}, {b}},
    };
    for (const Case &c : cases) {
        const StyledText text = PromptFormatting::render(QString::fromUtf8(c.text), c.size, false, c.bullet);
        EXPECT_EQ(text.plainText(), QString::fromUtf8(c.plain)) << c.name;
        const auto lines = paragraphs(text);
        ASSERT_EQ(lines.size(), c.indents.size()) << c.name;
        qsizetype start = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].style.headIndent, c.indents[i]) << c.name << " line " << i;
            const qsizetype tab = lines[i].text.indexOf(u'\t');
            // Content starts after the tab on marked lines and at the line start otherwise.
            const qsizetype contentStart = start + (c.indents[i] > 0 ? tab + 1 : 0);
            EXPECT_EQ(text.runAt(contentStart)->character.weight, c.weights[i]) << c.name << " line " << i;
            start += lines[i].text.size();
        }
    }
}

TEST(PromptFormattingTest, BulletLineIsMarkerTabAndText)
{
    StyledText expected;
    // The marker and tab form their own run, separate from the text and its line feed.
    expected.append(QStringLiteral("•\t"), regular(15), markerParagraph(19.5));
    expected.append(QStringLiteral("one\n"), regular(15), markerParagraph(19.5));
    EXPECT_EQ(PromptFormatting::render(QStringLiteral("- one"), 15, false, false), expected);

    StyledText bold;
    CharacterStyle semibold = regular(12);
    semibold.weight = CharacterStyle::semibold;
    // With bold set, the text is semibold but its closing line feed stays regular.
    bold.append(QStringLiteral("Title"), semibold, plainParagraph());
    bold.append(QStringLiteral("\n"), regular(12), plainParagraph());
    EXPECT_EQ(PromptFormatting::render(QStringLiteral("Title"), 12, true, false), bold);
}

TEST(PromptFormattingTest, InlineMarkdownUsesThePanelFonts)
{
    const StyledText text
        = PromptFormatting::render(QStringLiteral("a **w** `c` *i* ~~s~~ [l](https://x)"), 12, false, false);
    // Markup characters and link targets vanish, leaving only the visible text.
    EXPECT_EQ(text.plainText(), QStringLiteral("a w c i s l\n"));
    auto styleOf = [&](const QString &piece) { return text.runAt(text.plainText().indexOf(piece))->character; };
    EXPECT_EQ(styleOf(QStringLiteral("w")).weight, CharacterStyle::semibold);
    EXPECT_EQ(styleOf(QStringLiteral("c")).family, CharacterStyle::Family::monospace);
    EXPECT_TRUE(styleOf(QStringLiteral("i")).italic);
    EXPECT_TRUE(styleOf(QStringLiteral("s")).strikethrough);
    // Link text keeps the plain style, with no colour, weight or decoration of its own.
    EXPECT_EQ(styleOf(QStringLiteral("l")), regular(12));
    for (const StyledRun &run : text.runs()) {
        EXPECT_EQ(run.character.color, InterviewGlass::ink());
    }

    // Bold lines make inline code semibold too.
    const StyledText bold = PromptFormatting::render(QStringLiteral("x `c`"), 12, true, false);
    // Index 2 is the c after "x ", inside the inline code.
    EXPECT_EQ(bold.runAt(2)->character.weight, CharacterStyle::semibold);
    EXPECT_EQ(bold.runAt(2)->character.family, CharacterStyle::Family::monospace);
}

TEST(PromptFormattingTest, FencedCodeBecomesCodeBlocks)
{
    struct Case {
        const char *name;
        const char *text;
        QString code;
        QString language;
        const char *before;
    };
    // The fence's info word is trimmed and lower-cased into the language. A shorter fence inside a
    // longer one stays code, and an unclosed fence takes the rest of the text.
    const QList<Case> cases {
        {"python fence", "```Python \nx = 1\n  y = 2\n```", QStringLiteral("x = 1\n  y = 2\n"),
            QStringLiteral("python"), ""},
        {"four backticks close only on four", "````\n```\nz\n````", QStringLiteral("```\nz\n"), {}, ""},
        {"tildes", "~~~\na\n~~~", QStringLiteral("a\n"), {}, ""},
        {"unclosed fence takes the rest", "intro\n```js\na\n\nb", QStringLiteral("a\n\nb\n"), QStringLiteral("js"),
            "intro\n"},
    };
    for (const Case &c : cases) {
        const StyledText text = PromptFormatting::render(QString::fromUtf8(c.text), 12, false, false);
        // Text before the fence renders as usual and the code block follows it, so the whole must
        // equal the two joined.
        StyledText expected = PromptFormatting::render(QString::fromUtf8(c.before), 12, false, false);
        expected.append(CodePresentation::block(c.code, 12, c.language));
        EXPECT_EQ(text, expected) << c.name;
    }
    // A fence with nothing inside produces no text at all.
    EXPECT_TRUE(PromptFormatting::render(QStringLiteral("```\n```"), 12, false, false).isEmpty());

    // Two blocks in a row stay two frames.
    const StyledText two = PromptFormatting::render(QStringLiteral("```\na\n```\n```\nb\n```"), 12, false, false);
    // The first block holds "a\n" at positions 0 and 1, so position 2 lies in the second frame.
    EXPECT_EQ(two.codeFrameCount(), 2);
    EXPECT_EQ(two.runAt(0)->paragraph.codeFrame->index, 0);
    EXPECT_EQ(two.runAt(2)->paragraph.codeFrame->index, 1);
}

TEST(PromptFormattingTest, SectionsOfKindCode)
{
    const QString code = QStringLiteral("print(1)  # hi");
    // The kind must be exactly "code", matched with case. A language found in the title in any
    // case sets the block's language, otherwise it stays empty. A different kind, or a fence in
    // the text even when indented, renders as ordinary prompt text.
    EXPECT_EQ(PromptFormatting::section(code, QStringLiteral("code"), QStringLiteral("In PYTHON"), 12),
        CodePresentation::block(code, 12, QStringLiteral("python")));
    EXPECT_EQ(PromptFormatting::section(code, QStringLiteral("code"), QStringLiteral("Solution"), 12),
        CodePresentation::block(code, 12, QString()));
    EXPECT_EQ(PromptFormatting::section(code, QStringLiteral("Code"), QStringLiteral("Python"), 12),
        PromptFormatting::render(code, 12, false, false));
    const QString fenced = QStringLiteral("Use this:\n  ```\nx\n```");
    EXPECT_EQ(PromptFormatting::section(fenced, QStringLiteral("code"), QStringLiteral("Python"), 12),
        PromptFormatting::render(fenced, 12, false, false));
}

} // namespace prompt_formatting_test
