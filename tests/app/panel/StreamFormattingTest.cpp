/*
 * Tests StreamFormatting, which turns plain pieces, conversation transcripts and prompt cards into
 * StyledText runs, and withTextBackground, which lays a tinted band behind each visible line. The
 * checks compare exact plain text and the styles taken from InterviewGlass colours. They also
 * enforce one rule: formatting a single segment or card with an opacity must equal formatting the
 * whole list without bands and then banding it once. That equivalence lets each new item be
 * formatted alone and appended.
 */
#include "app/panel/StreamFormatting.h"
#include "app/look/CodePresentation.h"
#include "app/look/InterviewGlass.h"
#include "app/look/PanelTextHelpers.h"
#include "app/look/PromptFormatting.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace stream_formatting_test {

// Every segment gets the same id, since formatting only uses speaker, text, finality and time.
Transcript segment(Speaker speaker, const char *text, bool isFinal, double time)
{
    return Transcript {QStringLiteral("id"), speaker, QString::fromUtf8(text), isFinal, time};
}

// A time of 65 seconds is shown as "01:05" in every card header; sections replace the default only
// when some are given.
PromptEntry card(const char *title, QList<AnswerSection> sections = {})
{
    PromptEntry entry;
    entry.kind = QStringLiteral("Answer");
    entry.title = QString::fromUtf8(title);
    entry.time = 65;
    if (!sections.isEmpty())
        entry.sections = sections;
    return entry;
}

// The texts of the runs with a background, joined per line.
QStringList backgroundLines(const StyledText &text)
{
    // Characters without a background are dropped, and lines left empty are skipped. For example,
    // "a\n" with a background followed by "b\n" without one yields only "a".
    QStringList lines;
    QString current;
    for (const StyledRun &run : text.runs()) {
        for (QChar c : run.text) {
            if (c == u'\n') {
                if (!current.isEmpty())
                    lines.append(current);
                current.clear();
            } else if (run.character.background) {
                current += c;
            }
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

TEST(StreamFormattingTest, PieceStyles)
{
    // The third flag sets medium weight in ink, while the fourth sets regular weight in secondary
    // ink; a size of 14 gives line spacing 4 and paragraph spacing 7.
    const StyledText bold = StreamFormatting::piece(QStringLiteral("x"), 14, true, false);
    ASSERT_EQ(bold.runs().size(), 1);
    EXPECT_EQ(bold.runs()[0].character.weight, CharacterStyle::medium);
    EXPECT_EQ(bold.runs()[0].character.color, InterviewGlass::ink());
    EXPECT_EQ(bold.runs()[0].paragraph.lineSpacing, 4);
    EXPECT_EQ(bold.runs()[0].paragraph.paragraphSpacing, 7);
    const StyledText secondary = StreamFormatting::piece(QStringLiteral("x"), 14, false, true);
    EXPECT_EQ(secondary.runs()[0].character.weight, CharacterStyle::regular);
    EXPECT_EQ(secondary.runs()[0].character.color, InterviewGlass::secondaryInk());
}

TEST(StreamFormattingTest, TextBackgroundBandsVisibleLines)
{
    struct Case {
        const char *name;
        const char *text;
        double opacity;
        QStringList lines;
        double alpha;
    };
    // Opacity is clamped into 0 to 1, and at 0 or below no band is drawn at all. Blank and
    // space-only lines are never banded, and CR and CRLF both end a line.
    const QList<Case> cases {
        {"zero opacity", "a\nb", 0, {}, 0},
        {"negative opacity", "a\nb", -0.5, {}, 0},
        {"over one is one", "a\nb", 1.7, {"a", "b"}, 1},
        {"blank and space-only lines skipped", "a\n\n   \nb\n", 0.5, {"a", "b"}, 0.5},
        {"carriage returns end lines", "a\r\nb\rc", 0.3, {"a", "b", "c"}, 0.3},
    };
    for (const Case &c : cases) {
        StyledText text = StreamFormatting::piece(QString::fromUtf8(c.text), 12, false, false);
        // The background is applied in place and the same object is returned, so calls can be
        // chained.
        StyledText &same = StreamFormatting::withTextBackground(text, c.opacity);
        EXPECT_EQ(&same, &text) << c.name;
        QStringList lines;
        for (const StyledRun &run : text.runs()) {
            if (run.character.background) {
                lines.append(run.text);
                EXPECT_NEAR(run.character.background->alphaF(), c.alpha, 0.01) << c.name;
                EXPECT_EQ(run.character.background->rgb(), QColor::fromRgbF(0.92f, 0.97f, 1.0f).rgb()) << c.name;
            }
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(StreamFormattingTest, Conversation)
{
    // With no segments a single placeholder run is produced in secondary ink, and at opacity 0.4
    // it is banded too.
    const StyledText empty = StreamFormatting::conversation({}, 14, 0.4);
    EXPECT_EQ(empty.plainText(), QStringLiteral("Listening for the conversation…"));
    ASSERT_EQ(empty.runs().size(), 1);
    EXPECT_EQ(empty.runs()[0].character.color, InterviewGlass::secondaryInk());
    EXPECT_TRUE(empty.runs()[0].character.background.has_value());

    // 3725 seconds gives "62:05", because minutes are not folded into hours; the negative time -4
    // shows as "00:00". The non-final segment gets " …" appended, and every segment ends with a
    // blank line.
    const StyledText text
        = StreamFormatting::conversation({segment(Speaker::interviewer, "Tell me about you", true, 3725),
                                             segment(Speaker::candidate, "Sure", false, -4)},
            15, 0);
    EXPECT_EQ(text.plainText(), QStringLiteral("Interviewer   62:05\nTell me about you\n\nYou   00:00\nSure …\n\n"));
    const CharacterStyle header = text.runAt(0)->character;
    EXPECT_EQ(header.size, 11);
    EXPECT_EQ(header.weight, CharacterStyle::medium);
    EXPECT_EQ(header.color, InterviewGlass::ink());
    // "Interviewer" has no capital T, so the first 'T' starts the body text, which uses the
    // requested size 15 rather than the header's 11.
    EXPECT_EQ(text.runAt(text.plainText().indexOf(u'T'))->character.size, 15);
}

// Each segment's line is banded on its own, which must band the whole conversation as one
// pass over its text would, whatever line breaks the recognised text holds.
TEST(StreamFormattingTest, ConversationLinesAreBandedAsTheWholeText)
{
    // These cover CR alone, CRLF, U+2028, U+0085, spaces only, empty text, a bare newline and CJK
    // text; speakers alternate and only even-indexed segments are final.
    const QList<const char *> texts {"plain words", "ends in a carriage return\r", "a\rb", "windows\r\nline",
        "line\u2028separated", "next\u0085line", "   ", "", "\n", "请介绍一下你最近做的项目。"};
    QList<Transcript> segments;
    for (qsizetype i = 0; i < texts.size(); ++i)
        segments.append(segment(i % 2 ? Speaker::candidate : Speaker::interviewer, texts[i], i % 2 == 0, double(i)));
    for (const double opacity : {0.4, 1.0}) {
        // Built at opacity 0 and then banded once, this is the reference that both the direct call
        // and the per-line join must match.
        StyledText whole = StreamFormatting::conversation(segments, 13, 0);
        StreamFormatting::withTextBackground(whole, opacity);
        EXPECT_EQ(StreamFormatting::conversation(segments, 13, opacity), whole) << opacity;
        StyledText joined;
        for (const Transcript &line : segments)
            joined.append(StreamFormatting::conversationLine(line, 13, opacity));
        EXPECT_EQ(joined, whole) << opacity;
    }
}

TEST(StreamFormattingTest, PromptsWithoutCards)
{
    // The hint follows either the placeholder or a given status whenever the prompt list is empty.
    const QString hint
        = QStringLiteral("\n\nNew guidance appears here when there is enough context. Use Settings → Answer "
                         "now (Alt+Space) to request help immediately.");
    EXPECT_EQ(StreamFormatting::prompts({}, 13, 0, std::nullopt).plainText(),
        QStringLiteral("Listening for a complete question…") + hint);
    // A status string replaces the placeholder and stays a single run in secondary ink at the
    // requested size.
    const StyledText status = StreamFormatting::prompts({}, 13, 0, QStringLiteral("Paused"));
    EXPECT_EQ(status.plainText(), QStringLiteral("Paused") + hint);
    ASSERT_EQ(status.runs().size(), 1);
    EXPECT_EQ(status.runs()[0].character.color, InterviewGlass::secondaryInk());
    EXPECT_EQ(status.runs()[0].character.size, 13);

    // A shortcut the desktop keeps is marked, not advertised.
    EXPECT_EQ(StreamFormatting::prompts({}, 13, 0, std::nullopt, false).plainText(),
        QStringLiteral("Listening for a complete question…\n\nNew guidance appears here when there is enough "
                       "context. Use Settings → Answer now (Alt+Space unavailable) to request help immediately."));
}

TEST(StreamFormattingTest, PromptCards)
{
    // The "**heap**" markup renders as plain "heap". The text section whose body is only
    // whitespace is dropped together with its title "Skipped". A section with an empty title shows
    // only its body, and sources are not rendered at all.
    PromptEntry first = card("Use a **heap**",
        {AnswerSection {QStringLiteral("code"), QStringLiteral("Python"), QStringLiteral("x = 1")},
            AnswerSection {QStringLiteral("text"), QStringLiteral("Skipped"), QStringLiteral(" \n\t")},
            AnswerSection {QStringLiteral("text"), QString(), QStringLiteral("Plain")}});
    first.bullets = {QStringLiteral("fast"), QStringLiteral("small")};
    first.body = QStringLiteral("Body");
    first.sources = {QStringLiteral("not shown")};
    const PromptEntry second = card("Next");

    const StyledText text = StreamFormatting::prompts({first, second}, 12, 0, std::nullopt);
    // Every card, the last included, ends with this rule and a blank line.
    const QString separator = QStringLiteral("\n────────────\n\n");
    EXPECT_EQ(text.plainText(),
        QStringLiteral("Answer   01:05\nUse a heap\n•\tfast\n•\tsmall\nBody\nPython\nx = 1\nPlain\n") + separator
            + QStringLiteral("Answer   01:05\nNext\n") + separator);

    // The expected text is rebuilt piece by piece. The header uses size 11 in secondary ink, and
    // the title is bold. The code section title is a bold piece and is followed by a code block
    // whose language is lowercased to "python".
    StyledText expected = StreamFormatting::piece(QStringLiteral("Answer   01:05\n"), 11, false, true);
    expected.append(PromptFormatting::render(first.title, 12, true, false));
    expected.append(PromptFormatting::render(QStringLiteral("fast"), 12, false, true));
    expected.append(PromptFormatting::render(QStringLiteral("small"), 12, false, true));
    expected.append(PromptFormatting::render(QStringLiteral("Body"), 12, false, false));
    expected.append(StreamFormatting::piece(QStringLiteral("Python\n"), 12, true, false));
    expected.append(CodePresentation::block(QStringLiteral("x = 1"), 12, QStringLiteral("python")));
    expected.append(PromptFormatting::render(QStringLiteral("Plain"), 12, false, false));
    expected.append(StreamFormatting::piece(separator, 11, false, true));
    expected.append(StreamFormatting::piece(QStringLiteral("Answer   01:05\n"), 11, false, true));
    expected.append(PromptFormatting::render(second.title, 12, true, false));
    expected.append(StreamFormatting::piece(separator, 11, false, true));
    EXPECT_EQ(text, expected);
}

TEST(StreamFormattingTest, PromptBackgroundSkipsCode)
{
    const PromptEntry entry
        = card("T", {AnswerSection {QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("a\nb")}});
    // Code lines "a" and "b" get no band, while the header, title, code section title and
    // separator rule do.
    const StyledText text = StreamFormatting::prompts({entry}, 12, 0.6, std::nullopt);
    EXPECT_EQ(backgroundLines(text),
        (QStringList {QStringLiteral("Answer   01:05"), QStringLiteral("T"), QStringLiteral("Code"),
            QStringLiteral("────────────")}));
}

TEST(StreamFormattingTest, PromptCardsAreBandedAsTheWholeText)
{
    // Each card is banded alone (so a new card leaves the others as they are): the cards
    // joined must be the whole text banded at once, whatever their line ends and code.
    PromptEntry lineEnds = card("ends in a carriage return\r");
    lineEnds.bullets = {QStringLiteral("windows\r\nline"), QStringLiteral("   "), QStringLiteral("line\u2028next")};
    lineEnds.body = QStringLiteral("a\rb\u0085c\r");
    PromptEntry code = card("Code last",
        {AnswerSection {
            QStringLiteral("code"), QStringLiteral("Python"), QStringLiteral("def f():\r\n    return 1\r")}});
    PromptEntry chinese = card("请介绍一下你最近做的项目。",
        {AnswerSection {QStringLiteral("code"), QString(), QStringLiteral("x = 1")},
            AnswerSection {QStringLiteral("text"), QStringLiteral("Then"), QStringLiteral("\n")}});
    const QList<PromptEntry> cards {lineEnds, code, chinese, card("")};
    for (const double opacity : {0.4, 1.0}) {
        // The reference is again built unbanded and banded once, so any card-by-card difference in
        // line splitting shows up as a mismatch.
        StyledText whole = StreamFormatting::prompts(cards, 13, 0, std::nullopt);
        StreamFormatting::withTextBackground(whole, opacity);
        StyledText joined;
        for (const PromptEntry &entry : cards)
            joined.append(StreamFormatting::promptCard(entry, 13, opacity));
        EXPECT_EQ(joined, whole) << opacity;
        EXPECT_EQ(StreamFormatting::prompts(cards, 13, opacity, std::nullopt), whole) << opacity;
    }
}

} // namespace stream_formatting_test
