#include "app/look/CodePresentation.h"
#include "app/look/PromptFormatting.h"
#include "app/look/StyledTextRenderer.h"
#include "app/panel/StreamFormatting.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

using namespace brivane;

namespace {

// What a document shows: per block its text, its frame depth, its block format and the
// character formats along it.
QStringList describe(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = block.text() + QStringLiteral(" | frame=")
            + QString::number(block.document()->frameAt(block.position()) != document.rootFrame());
        const QTextBlockFormat format = block.blockFormat();
        line += QStringLiteral(" indent=%1 bottom=%2 height=%3/%4")
                    .arg(format.leftMargin())
                    .arg(format.bottomMargin())
                    .arg(format.lineHeight())
                    .arg(format.lineHeightType());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            line += QStringLiteral(" [%1 %2 %3 %4 %5]")
                        .arg(fragment.text(), chars.foreground().color().name(QColor::HexArgb))
                        .arg(chars.font().weight())
                        .arg(chars.font().pixelSize())
                        .arg(chars.background().style() == Qt::NoBrush
                                ? QStringLiteral("-")
                                : chars.background().color().name(QColor::HexArgb));
        }
        lines.append(line);
    }
    return lines;
}

StyledText answer(const QString &body)
{
    PromptEntry entry;
    entry.kind = QStringLiteral("Answer");
    entry.title = QStringLiteral("Title");
    entry.body = body;
    return StreamFormatting::prompts({entry}, 13, 0.5, std::nullopt);
}

} // namespace

TEST(StyledTextRendererTest, UpdatesGiveTheSameDocumentAsAFreshRender)
{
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
        StyledTextRenderer(&fresh).show(text);
        EXPECT_EQ(describe(incremental), describe(fresh)) << step.toStdString();
        EXPECT_EQ(incremental.rootFrame()->childFrames().size(), text.codeFrameCount()) << step.toStdString();
    }
}

TEST(StyledTextRendererTest, RevisedSegmentsInTheMiddleAreReplaced)
{
    auto segment = [](const char *id, const char *text, bool isFinal, double time) {
        return Transcript {QString::fromUtf8(id), Speaker::interviewer, QString::fromUtf8(text), isFinal, time};
    };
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
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Intro\nx = 1\ny = 2\n\nz\nEnd"));
    // Every empty block only separates frames and takes no height.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty()) {
            EXPECT_EQ(block.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
        }
    }
}

TEST(StyledTextRendererTest, OutsideTextStaysText)
{
    const QString hostile = QStringLiteral("<a href=\"https://evil\">x</a> <img src=\"file:///etc/passwd\"> &amp;");
    QTextDocument document;
    StyledTextRenderer(&document).show(StreamFormatting::piece(hostile, 12, false, false));
    EXPECT_EQ(document.toPlainText(), hostile);

    // Frame boundary code points in outside text do not open frames.
    QTextDocument framed;
    StyledTextRenderer(&framed).show(StreamFormatting::piece(QStringLiteral("a\uFDD0b\uFDD1c"), 12, false, false));
    EXPECT_TRUE(framed.rootFrame()->childFrames().isEmpty());
    EXPECT_EQ(framed.toPlainText(), QStringLiteral("a\uFFFDb\uFFFDc"));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            EXPECT_FALSE(it.fragment().charFormat().isAnchor());
        }
    }
}
