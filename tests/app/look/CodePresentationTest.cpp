/*
 * Checks the code colouring, framing and palette of the panel's code presentation. highlighted
 * colours strings, comments and keywords in monospace runs of the given size. It picks hash or //
 * comments from the language name, or from import lines when no language is given. block wraps the
 * same text in a code frame that ends in one line feed. The stream formatting's text background
 * must skip the framed runs.
 */
#include "app/look/CodePresentation.h"
#include "app/look/InterviewGlass.h"
#include "app/look/PanelTextHelpers.h"
#include "app/panel/StreamFormatting.h"

#include <gtest/gtest.h>

using namespace brivane;
using brivane::test::textsInColour;

TEST(CodePresentationTest, ColoursStringsCommentsAndKeywords)
{
    struct Case {
        const char *name;
        const char *language;
        const char *code;
        QStringList strings;
        QStringList comments;
        QStringList keywords;
    };
    // Language names match regardless of case, and py, js and Bash are recognised. With no
    // language, an import line enables hash comments and leaves // uncoloured. Python keywords are
    // coloured even in javascript. Unclosed comments and triple quotes run to the end, while a
    // lone quote opens nothing.
    const QList<Case> cases {
        {"hash inside a python string", "PyThOn", "x = \"a#b\" # note\n", {"\"a#b\""}, {"# note"}, {}},
        {"import line makes hash comments", "", "import os\n# c\n// d", {}, {"# c"}, {"import"}},
        {"without python lines // comments", "", "let a = 1 // c\nb # x", {}, {"// c"}, {"let"}},
        {"python keywords everywhere", "javascript", "def f(): elif", {}, {}, {"def", "elif"}},
        {"keyword inside comment or string is not one", "py", "'if' # return", {"'if'"}, {"# return"}, {}},
        {"unclosed block comment runs to the end", "js", "a /* x\nif y", {}, {"/* x\nif y"}, {}},
        {"unclosed triple quote runs to the end", "python", "s = '''open\nif", {"'''open\nif"}, {}, {}},
        {"lone quote is not coloured", "js", "it\"s if", {}, {}, {"if"}},
        {"escaped quote stays in the string", "js", R"("a\"b" x)", {R"("a\"b")"}, {}, {}},
        {"backtick string", "js", "`t ${x}` // c", {"`t ${x}`"}, {"// c"}, {}},
        {"shell language", "Bash", "echo 'hi' # c", {"'hi'"}, {"# c"}, {}},
        {"word boundaries", "swift", "ifx iff if_ for", {}, {}, {"for"}},
    };
    for (const Case &c : cases) {
        const StyledText text
            = CodePresentation::highlighted(QString::fromUtf8(c.code), 13, QString::fromUtf8(c.language));
        // Colouring never changes the text itself.
        EXPECT_EQ(text.plainText(), QString::fromUtf8(c.code)) << c.name;
        EXPECT_EQ(textsInColour(text, CodePresentation::string()), c.strings) << c.name;
        EXPECT_EQ(textsInColour(text, CodePresentation::comment()), c.comments) << c.name;
        EXPECT_EQ(textsInColour(text, CodePresentation::keyword()), c.keywords) << c.name;
        // Every run, coloured or not, is monospace at the requested size.
        for (const StyledRun &run : text.runs()) {
            EXPECT_EQ(run.character.family, CharacterStyle::Family::monospace) << c.name;
            EXPECT_EQ(run.character.size, 13) << c.name;
        }
    }
}

TEST(CodePresentationTest, BlockIsFramedAndEndsInOneLineFeed)
{
    // A trailing line feed is added only when missing, so both calls give the same styled text.
    const StyledText withoutFeed = CodePresentation::block(QStringLiteral("x = 1"), 12, QStringLiteral("python"));
    const StyledText withFeed = CodePresentation::block(QStringLiteral("x = 1\n"), 12, QStringLiteral("python"));
    EXPECT_EQ(withoutFeed, withFeed);
    EXPECT_EQ(withFeed.plainText(), QStringLiteral("x = 1\n"));
    for (const StyledRun &run : withFeed.runs()) {
        ASSERT_TRUE(run.paragraph.codeFrame.has_value());
        EXPECT_EQ(run.paragraph.codeFrame->background, CodePresentation::background());
        EXPECT_EQ(run.paragraph.codeFrame->borderColor, QColor::fromRgbF(0.78f, 0.84f, 0.87f));
        EXPECT_EQ(run.paragraph.codeFrame->padding, 10);
        EXPECT_EQ(run.paragraph.codeFrame->borderWidth, 0.5);
        EXPECT_EQ(run.paragraph.codeFrame->bottomMargin, 8);
        EXPECT_EQ(run.paragraph.lineSpacing, 3);
        EXPECT_EQ(run.paragraph.paragraphSpacing, 0);
        // The tab interval is 2.4 times the font size, which is 28.8 at size 12.
        EXPECT_DOUBLE_EQ(*run.paragraph.defaultTabInterval, 12 * 2.4);
    }
}

TEST(CodePresentationTest, TextBackgroundLeavesCodeBlocksAlone)
{
    StyledText text = StreamFormatting::piece(QStringLiteral("before\n"), 12, false, false);
    text.append(CodePresentation::block(QStringLiteral("code line\nsecond"), 12, {}));
    text.append(StreamFormatting::piece(QStringLiteral("after"), 12, false, false));
    // The background reaches the text before and after the block but no framed run; because the
    // block adds a final line feed, the framed text ends in one.
    StreamFormatting::withTextBackground(text, 1.0);
    QString framed;
    for (const StyledRun &run : text.runs()) {
        if (run.paragraph.codeFrame) {
            framed += run.text;
            EXPECT_FALSE(run.character.background.has_value()) << run.text.toStdString();
        }
    }
    EXPECT_EQ(framed, QStringLiteral("code line\nsecond\n"));
    EXPECT_EQ(text.runAt(0)->character.background, StreamFormatting::textBackground(1.0));
    EXPECT_EQ(text.runAt(text.length() - 1)->character.background, StreamFormatting::textBackground(1.0));
}

TEST(CodePresentationTest, ColoursAreTheBrandPalette)
{
    EXPECT_EQ(CodePresentation::background().name(), QStringLiteral("#f2f7fa"));
    EXPECT_EQ(CodePresentation::comment().name(), QStringLiteral("#386e52"));
    EXPECT_EQ(CodePresentation::keyword().name(), QStringLiteral("#753b9c"));
    EXPECT_EQ(CodePresentation::string().name(), QStringLiteral("#914f26"));
    EXPECT_EQ(InterviewGlass::ink().name(), QStringLiteral("#17334b"));
    EXPECT_EQ(InterviewGlass::secondaryInk().name(), QStringLiteral("#41596c"));
}
