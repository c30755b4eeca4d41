/*
 * Pins down, through table-driven cases, three things: how StudyBlock::parse splits markdown into
 * heading, paragraph, code and table blocks; how StudyBlock::cells splits one table line; and how
 * StudyArticle drops a leading title, splits text at each analysis heading and rewrites list
 * markers. Each case pairs an input with the exact blocks or strings expected. The helpers p, h
 * and code build expected blocks from UTF-8 literals. When a parse comparison fails, describe
 * prints what was actually parsed, so the mismatch reads as text rather than a bare inequality.
 */
#include "app/kit/StudyArticle.h"
#include "app/kit/StudyBlock.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace study_block_test {

using Blocks = QList<StudyBlock>;

// Renders each block as kind(fields) followed by a space, in order, so gtest can print a parse
// result. Table rows show as bracketed comma-joined cells: rows {A,B} and {1,2} read "table([A,B]
// [1,2]) ". Text is not escaped, so quotes and commas inside cells show as they are.
std::string describe(const Blocks &blocks)
{
    QString out;
    for (const StudyBlock &b : blocks) {
        // The switch lists the four kinds with no default, so a kind outside these adds nothing to
        // the description.
        switch (b.kind) {
        case StudyBlock::Kind::heading:
            out += QStringLiteral("heading(%1, \"%2\") ").arg(b.level).arg(b.text);
            break;
        case StudyBlock::Kind::paragraph:
            out += QStringLiteral("paragraph(\"%1\") ").arg(b.text);
            break;
        case StudyBlock::Kind::code:
            // The two-string arg fills %1 and %2 in one pass, so a percent sign inside the code
            // text is not substituted a second time.
            out += QStringLiteral("code(\"%1\", \"%2\") ").arg(b.text, b.language);
            break;
        case StudyBlock::Kind::table: {
            QStringList rows;
            for (const QStringList &row : b.rows)
                rows.append(u'[' + row.join(u',') + u']');
            out += QStringLiteral("table(%1) ").arg(rows.join(u' '));
            break;
        }
        }
    }
    return out.toStdString();
}

StudyBlock p(const char *text)
{
    return StudyBlock::paragraph(QString::fromUtf8(text));
}

StudyBlock h(int level, const char *text)
{
    return StudyBlock::heading(level, QString::fromUtf8(text));
}

StudyBlock code(const char *text, const char *language)
{
    return StudyBlock::code(QString::fromUtf8(text), QString::fromUtf8(language));
}

TEST(StudyBlock, ParsesTheBlockGrammar)
{
    struct Case {
        const char *name;
        const char *markdown;
        Blocks blocks;
    };
    // Beyond the names, the cases fix these rules. A heading needs one to six hashes and then a
    // space; a tab or no space leaves the line as text. Each list or quote marker line becomes its
    // own paragraph and is trimmed, while plain continuation lines keep their indentation. Exactly
    // three hyphens or asterisks form a rule, which only separates paragraphs. Three backticks do
    // not close a four-backtick fence. A table needs a separator row of cells with at least three
    // hyphens, at most one colon on each side, and a pipe.
    const Case cases[] = {
        {"empty text", "", {}},
        {"blank lines only", "\n  \n\t\n", {}},
        {"lines join until a blank line", "one\ntwo\n\nthree\n", {p("one\ntwo"), p("three")}},
        {"paragraph lines keep their indentation", "one\n  two", {p("one\n  two")}},
        {"windows line ends", "one\r\ntwo\r\n\r\nthree", {p("one\ntwo"), p("three")}},
        {"headings of every level", "# A\n## B\n###### F", {h(1, "A"), h(2, "B"), h(6, "F")}},
        {"heading keeps further spaces and closing hashes", "##   Title ##", {h(2, "  Title ##")}},
        {"heading ends the paragraph", "text\n## Next\nmore", {p("text"), h(2, "Next"), p("more")}},
        {"indented heading", "  ### Deep", {h(3, "Deep")}},
        {"no space after the hashes", "##Word", {p("##Word")}},
        {"seven hashes", "####### Seven", {p("####### Seven")}},
        {"hashes alone", "###", {p("###")}},
        {"a tab after the hashes", "##\tTab", {p("##\tTab")}},
        {"bullets stand alone", "Intro\n- one\n- two", {p("Intro"), p("- one"), p("- two")}},
        {"other list and quote markers", "* a\n+ b\n1. c\n12) d\n> e\n>f\n**Bold** g",
            {p("* a"), p("+ b"), p("1. c"), p("12) d"), p("> e"), p(">f"), p("**Bold** g")}},
        {"own lines are trimmed", "   - indented", {p("- indented")}},
        {"a dash without space is text", "-dash\n1.5 kg", {p("-dash\n1.5 kg")}},
        {"rule separates paragraphs", "one\n---\ntwo\n***\nthree", {p("one"), p("two"), p("three")}},
        {"four hyphens are text", "one\n----", {p("one\n----")}},
        {"fence with language", "```sql\nselect 1;\n  from t\n```", {code("select 1;\n  from t", "sql")}},
        {"language is the first word", "~~~ python extra\nx = 1\n~~~", {code("x = 1", "python")}},
        {"fence without language", "```\nx\n```", {code("x", "")}},
        {"fence ends the paragraph", "text\n```\nx\n```\nafter", {p("text"), code("x", ""), p("after")}},
        {"three backticks inside a four-backtick block", "````md\n```\nin\n````", {code("```\nin", "md")}},
        {"closing line may carry more", "```\nx\n```ignored", {code("x", "")}},
        {"nothing is recognised inside code", "```\n# not a heading\n\n- no\n```",
            {code("# not a heading\n\n- no", "")}},
        {"unterminated fence keeps its content", "```js\nlet a;\n\n  b", {code("let a;\n\n  b", "js")}},
        {"empty fenced block", "```\n```", {code("", "")}},
        {"table", "| A | B |\n|---|---|\n| 1 | 2 |", {StudyBlock::table({{"A", "B"}, {"1", "2"}})}},
        {"table without outer pipes and with alignment", "A | B\n:---: | ---\n1 | 2",
            {StudyBlock::table({{"A", "B"}, {"1", "2"}})}},
        {"table stops at a line without a pipe", "text\n| A | B |\n| --- |\n| 1 | 2 |\nafter",
            {p("text"), StudyBlock::table({{"A", "B"}, {"1", "2"}}), p("after")}},
        {"rows may be short or long", "|A|B|\n|---|---|\n|1|\n|1|2|3|",
            {StudyBlock::table({{"A", "B"}, {"1"}, {"1", "2", "3"}})}},
        {"a pipe without a separator row is text", "a | b\nc | d", {p("a | b\nc | d")}},
        {"two hyphens are no separator", "a | b\n|--|--|", {p("a | b\n|--|--|")}},
        {"a pipe on the last line", "a | b", {p("a | b")}},
        {"the line after a table is parsed again", "|A|\n|---|\n# Head", {StudyBlock::table({{"A"}}), h(1, "Head")}},
        {"separator with spaces and colons", "a | b\n \t|  :----:  | --- |", {StudyBlock::table({{"a", "b"}})}},
        {"separator without a leading pipe", "a | b\n---|---", {StudyBlock::table({{"a", "b"}})}},
        {"separator needs its pipe", "a | b\n| --- ", {p("a | b\n| --- ")}},
        {"one colon on each side at most", "a | b\n|::---|", {p("a | b\n|::---|")}},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case name; the streamed describe
    // output shows what was actually parsed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Blocks parsed = StudyBlock::parse(QString::fromUtf8(c.markdown));
        EXPECT_EQ(parsed, c.blocks) << describe(parsed);
    }
}

// Long runs of white space under a table's first line are read in one pass, with the same
// result as short ones.
TEST(StudyBlock, LongSpaceRunsUnderATableLine)
{
    // 64 * 1024 gives 65,536 spaces, enough that a scan restarting at each position would make the
    // test visibly slow.
    const QString spaces(64 * 1024, u' ');
    struct Case {
        const char *name;
        QString markdown;
        Blocks blocks;
    };
    // The expected blocks follow the short-input rules. A pipe line without a separator stays one
    // paragraph with its spaces. Padding around "|---|" still makes a table. A padded "---" with
    // no pipe reads as a rule, so it ends the paragraph and leaves no block of its own.
    const QList<Case> cases {
        {"spaces before a pipe", u"| a | b |\n"_qs + spaces + u"|x"_qs,
            {StudyBlock::paragraph(u"| a | b |\n"_qs + spaces + u"|x"_qs)}},
        {"spaces around a separator", u"| a | b |\n"_qs + spaces + u"|"_qs + spaces + u"---|"_qs,
            {StudyBlock::table({{u"a"_qs, u"b"_qs}})}},
        {"hyphens without a pipe", u"| a |\n"_qs + spaces + u"---"_qs + spaces, {StudyBlock::paragraph(u"| a |"_qs)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StudyBlock::parse(c.markdown), c.blocks);
    }
}

TEST(StudyBlock, CellsOfATableLine)
{
    struct Case {
        const char *line;
        QStringList cells;
    };
    // Per these cases, cells trims spaces and tabs around each cell and drops one leading and one
    // trailing pipe. It keeps empty cells between pipes and gives a lone "|" or "||" one empty
    // cell. A backslash does not escape a pipe, so "a \| b" splits into "a \" and "b".
    const Case cases[] = {
        {"| a | b |", {"a", "b"}},
        {"a | b", {"a", "b"}},
        {"  |\ta\t|  b  |  ", {"a", "b"}},
        {"|", {""}},
        {"||", {""}},
        {"| a || c |", {"a", "", "c"}},
        {"a \\| b", {"a \\", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StudyBlock::cells(QString::fromUtf8(c.line)), c.cells) << c.line;
}

TEST(StudyArticle, TitleAndAnalysisParts)
{
    const QString heading = StudyArticle::analysisHeading;
    struct Case {
        const char *name;
        QString markdown;
        QStringList parts;
    };
    // Per these cases, parts removes a leading "# " title and the blank lines after it, but only
    // when other text follows it. It then splits at each analysis heading line, dropping the
    // heading but keeping the newlines around it. Empty text still yields one empty part.
    const Case cases[] = {
        {"leading title and blank lines removed", "# Title\n\nBody", {"Body"}},
        {"a title alone is kept", "# Title", {"# Title"}},
        {"a later title stays", "Body\n# Title\n", {"Body\n# Title\n"}},
        {"two hashes are no title", "## Title\nBody", {"## Title\nBody"}},
        {"no analysis", "Body", {"Body"}},
        {"one analysis", "# T\nBody\n" + heading + "\nWhy", {"Body\n", "\nWhy"}},
        {"two analysis headings", "A\n" + heading + "\nB\n" + heading + "\nC", {"A\n", "\nB\n", "\nC"}},
        {"empty text", "", {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StudyArticle::parts(c.markdown), c.parts);
    }

    // The revealed part opens with its own heading, both parts when there are two.
    const QStringList twice = StudyArticle::parts("A\n" + heading + "\nB\n" + heading + "\nC");
    // analysis joins every part after the first, putting the heading back before each, so "\nB\n"
    // and "\nC" become heading + "\nB\n" + heading + "\nC".
    EXPECT_EQ(StudyArticle::analysis(twice), heading + "\nB\n" + heading + "\nC");
    // Parsing the joined text shows the heading constant reads as a level-2 heading with that
    // title.
    EXPECT_EQ(StudyBlock::parse(StudyArticle::analysis(twice)).front(),
        StudyBlock::heading(2, QStringLiteral("Analysis & reference approach")));
    // A list with only the body part has no analysis, and the result is a null QString.
    EXPECT_EQ(StudyArticle::analysis({"only"}), QString());
}

TEST(StudyArticle, ParagraphMarkers)
{
    struct Case {
        const char *text;
        const char *shown;
    };
    // A "-", "*" or "+" marker followed by a space becomes "•". Numbered and quote markers stay as
    // written, as do a dash without a space and a dash mid-line.
    const Case cases[] = {
        {"- item", "• item"},
        {"* item", "• item"},
        {"+ item", "• item"},
        {"1. item", "1. item"},
        {"> quote", "> quote"},
        {"-item", "-item"},
        {"text - more", "text - more"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StudyArticle::paragraphText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
}

} // namespace study_block_test
