/*
 * Checks that the renderer writing styled text into a QTextDocument updates an existing document
 * to the same result as a fresh render. A renderer keeps its document and what it last showed;
 * show takes a whole text or a splice of pieces and reports whether anything changed. describe
 * compares block text, frames and formats between the incremental and the fresh document. Code
 * blocks must become child frames of the root frame, and outside text must stay plain, without
 * anchors or new frames.
 */
#include "app/look/StyledTextRenderer.h"
#include "app/look/CodePresentation.h"
#include "app/look/PanelTextHelpers.h"
#include "app/look/PromptFormatting.h"
#include "app/panel/StreamFormatting.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

using namespace brivane;
using brivane::test::describe;

namespace styled_text_renderer_test {

// Wraps body as one prompt entry of kind Answer with the stream formatting.
StyledText answer(const QString &body)
{
    PromptEntry entry;
    entry.kind = QStringLiteral("Answer");
    entry.title = QStringLiteral("Title");
    entry.body = body;
    return StreamFormatting::prompts({entry}, 13, 0.5, std::nullopt);
}

TEST(StyledTextRendererTest, UpdatesGiveTheSameDocumentAsAFreshRender)
{
    // The steps grow an answer, open and close a fence, put two code blocks side by side, rewrite
    // from the start and empty it, covering appends, new frames and full replacement.
    const QList<QString> steps {
        QStringLiteral("First"),
        QStringLiteral("First words of"),
        QStringLiteral("First words of the answer.\n\n- a bullet"),
        QStringLiteral("First words of the answer.\n\n- a bullet\n```python\ndef f():"),
        QStringLiteral("First words of the answer.\n\n- a bullet\n```python\ndef f():\n    return 1 # one"),
        QStringLiteral(
            "First words of the answer.\n\n- a bullet\n```python\ndef f():\n    return 1 # one\n```\nAfter code"),
        QStringLiteral("```\na\n```\n```\nb\n```"),
        QStringLiteral("Rewritten from the start"),
        QString(),
    };
    QTextDocument incremental;
    StyledTextRenderer renderer(&incremental);
    for (const QString &step : steps) {
        const StyledText text = answer(step);
        renderer.show(text);
        QTextDocument fresh;
        // A new renderer on an empty document is the reference for each step.
        StyledTextRenderer(&fresh).show(text);
        EXPECT_EQ(describe(incremental), describe(fresh)) << step.toStdString();
        // Each code frame in the text must become exactly one child frame, with none left over
        // from earlier steps.
        EXPECT_EQ(incremental.rootFrame()->childFrames().size(), text.codeFrameCount()) << step.toStdString();
    }
}

TEST(StyledTextRendererTest, RevisedSegmentsInTheMiddleAreReplaced)
{
    auto segment = [](const char *id, const char *text, bool isFinal, double time) {
        return Transcript {QString::fromUtf8(id), Speaker::interviewer, QString::fromUtf8(text), isFinal, time};
    };
    // Segment a is revised and made final, then the size changes, then the last argument drops to
    // 0, and finally all segments go.
    const QList<StyledText> steps {
        StreamFormatting::conversation({segment("a", "Tell me", false, 1)}, 13, 0.4),
        StreamFormatting::conversation({segment("a", "Tell me", false, 1), segment("b", "Sure", false, 4)}, 13, 0.4),
        StreamFormatting::conversation(
            {segment("a", "Tell me about it", true, 1), segment("b", "Sure", false, 4)}, 13, 0.4),
        StreamFormatting::conversation(
            {segment("a", "Tell me about it", true, 1), segment("b", "Sure", false, 4)}, 15, 0.4),
        StreamFormatting::conversation(
            {segment("a", "Tell me about it", true, 1), segment("b", "Sure", false, 4)}, 15, 0),
        StreamFormatting::conversation({}, 15, 0),
    };
    QTextDocument incremental;
    StyledTextRenderer renderer(&incremental);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        renderer.show(steps[i]);
        QTextDocument fresh;
        StyledTextRenderer(&fresh).show(steps[i]);
        EXPECT_EQ(describe(incremental), describe(fresh)) << "step " << i;
    }
}

TEST(StyledTextRendererTest, CodeBlocksAreFramesWithoutEmptyLinesAround)
{
    StyledText text
        = PromptFormatting::render(QStringLiteral("Intro\n```\nx = 1\ny = 2\n```\n```\nz\n```\nEnd"), 12, false, false);
    QTextDocument document;
    StyledTextRenderer(&document).show(text);
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 2);
    const QTextFrameFormat format = frames[0]->frameFormat();
    EXPECT_EQ(format.background().color(), CodePresentation::background());
    EXPECT_DOUBLE_EQ(format.padding(), 10);
    EXPECT_DOUBLE_EQ(format.border(), 0.5);
    EXPECT_DOUBLE_EQ(format.bottomMargin(), 8);
    // Between the two frames one empty block remains as the blank line; no empty block appears
    // between text and a frame.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Intro\nx = 1\ny = 2\n\nz\nEnd"));
    // Every empty block only separates frames and takes no height.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Empty blocks take a fixed height, so they separate frames without adding a visible line.
        if (block.text().isEmpty()) {
            EXPECT_EQ(block.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
        }
    }
}

TEST(StyledTextRendererTest, OutsideTextStaysText)
{
    // Markup, a link and an entity must come out as literal characters.
    const QString hostile = QStringLiteral("<a href=\"https://evil\">x</a> <img src=\"file:///etc/passwd\"> &amp;");
    QTextDocument document;
    StyledTextRenderer(&document).show(StreamFormatting::piece(hostile, 12, false, false));
    EXPECT_EQ(document.toPlainText(), hostile);

    // Frame boundary code points in outside text do not open frames.
    QTextDocument framed;
    StyledTextRenderer(&framed).show(StreamFormatting::piece(QStringLiteral("a\uFDD0b\uFDD1c"), 12, false, false));
    EXPECT_TRUE(framed.rootFrame()->childFrames().isEmpty());
    // Each such code point is replaced by U+FFFD.
    EXPECT_EQ(framed.toPlainText(), QStringLiteral("a\uFFFDb\uFFFDc"));
    // Checks the first document: no fragment may become an anchor from the link markup.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            EXPECT_FALSE(it.fragment().charFormat().isAnchor());
        }
    }
}

TEST(StyledTextRendererTest, SplicedPiecesGiveTheSameDocumentAsAFreshRender)
{
    auto line = [](const char *text) {
        return StreamFormatting::conversationLine(
            Transcript {QStringLiteral("id"), Speaker::candidate, QString::fromUtf8(text), true, 7}, 13, 0.4);
    };
    auto answerText
        = [](const char *text) { return PromptFormatting::render(QString::fromUtf8(text), 13, false, false); };
    // Answer pieces with a code block alone, at the start and at the end, used to place frames at
    // piece boundaries.
    const StyledText codeOnly = answerText("```\nx = 1\n```");
    const StyledText codeFirst = answerText("```python\ndef f():\n    return 2\n```\nThen text");
    const StyledText codeLast = answerText("Text first\n```\ny = 3\n```");
    struct Step {
        const char *what;
        StyledTextSplice splice;
    };
    // A splice {first, removed, pieces} removes that many pieces at first and inserts the new
    // ones. The steps place code blocks at the start, in the middle and next to each other, then
    // remove all five pieces.
    const QList<Step> steps {
        {"three lines into nothing", {0, 0, {line("one"), line("two"), line("three")}}},
        {"the middle one revised", {1, 1, {line("two, revised")}}},
        {"one more at the end", {3, 0, {line("four")}}},
        {"a new first piece", {0, 0, {line("zero")}}},
        {"the first piece becomes a code block with text", {0, 1, {codeFirst}}},
        {"a code block alone in the middle", {2, 0, {codeOnly}}},
        {"the piece before it ends in a code block", {1, 1, {codeLast}}},
        {"the lone code block goes", {2, 1, {}}},
        {"a code block between two code blocks", {2, 0, {codeOnly}}},
        {"the first piece goes", {0, 1, {}}},
        {"two pieces give way to one", {1, 2, {line("merged")}}},
        {"an equal piece changes nothing", {0, 1, {codeLast}}},
        {"an empty piece in the middle", {1, 0, {StyledText()}}},
        {"everything goes", {0, 5, {}}},
        {"a line into the emptied document", {0, 0, {line("again")}}},
    };
    QTextDocument incremental;
    StyledTextRenderer renderer(&incremental);
    QList<StyledText> pieces;
    for (const Step &step : steps) {
        // The model says show should report a change only when the inserted pieces differ from
        // those they replace, with removed clamped to the pieces that exist.
        const bool changes = step.splice.pieces
            != pieces.mid(step.splice.first, std::min(step.splice.removed, pieces.size() - step.splice.first));
        EXPECT_EQ(renderer.show(step.splice), changes) << step.what;
        // Applies the same splice to the model list of pieces.
        pieces.remove(step.splice.first, step.splice.removed);
        for (qsizetype i = 0; i < step.splice.pieces.size(); ++i)
            pieces.insert(step.splice.first + i, step.splice.pieces[i]);
        StyledText joined;
        for (const StyledText &piece : pieces)
            joined.append(piece);
        // What the renderer shows must equal the model pieces joined in order.
        EXPECT_EQ(renderer.shown(), joined) << step.what;
        EXPECT_EQ(renderer.pieceCount(), pieces.size()) << step.what;
        QTextDocument fresh;
        StyledTextRenderer(&fresh).show(joined);
        EXPECT_EQ(describe(incremental), describe(fresh)) << step.what;
        EXPECT_EQ(incremental.rootFrame()->childFrames().size(), joined.codeFrameCount()) << step.what;
    }

    // Shown whole again, the text is one piece that changes from its first changed paragraph on.
    const StyledText whole = answerText("A paragraph\n```\nz = 4\n```\nand after");
    // Showing a whole text after splices replaces all pieces with one and reports a change.
    EXPECT_TRUE(renderer.show(whole));
    EXPECT_EQ(renderer.pieceCount(), 1);
    QTextDocument fresh;
    StyledTextRenderer(&fresh).show(whole);
    EXPECT_EQ(describe(incremental), describe(fresh));
}

} // namespace styled_text_renderer_test
