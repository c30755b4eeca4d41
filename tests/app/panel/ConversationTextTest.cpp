/*
 * Checks that ConversationText formats again only what changed between successive calls to update.
 * One ConversationText is fed a sequence of transcript lists with a font size and text-background
 * opacity, and each returned StyledTextSplice must name the span of earlier pieces to replace and
 * carry new pieces for just the changed segments, or for the waiting line when the list is empty.
 * The expected pieces are built with StreamFormatting from the row's own segments, size and
 * opacity, so a match means the right lines were formatted with the right look.
 */
#include "app/panel/ConversationText.h"
#include "app/look/PanelTextHelpers.h"
#include "app/panel/StreamFormatting.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace conversation_text_test {

// Builds a segment from UTF-8 literals; segments sharing an id are one line at different stages,
// and time decides its place among the lines, as the rows show.
Transcript segment(const char *id, Speaker speaker, const char *text, bool isFinal, double time)
{
    return Transcript {QString::fromUtf8(id), speaker, QString::fromUtf8(text), isFinal, time};
}

// Each row changes the session's transcripts (or the look) as recognition and the user do,
// and names the pieces that must be formatted again: the pieces [first, first + removed)
// give way to the lines of the listed segments, or to the waiting line.
TEST(ConversationTextTest, OnlyTheChangedSegmentsAreFormattedAgain)
{
    // The three versions of q share an id, so each revises the same line instead of adding one.
    const Transcript question = segment("q", Speaker::interviewer, "Tell me about", false, 3);
    const Transcript questionLonger = segment("q", Speaker::interviewer, "Tell me about a project", false, 3);
    const Transcript questionFinal = segment("q", Speaker::interviewer, "Tell me about a project.", true, 3);
    const Transcript reply = segment("r", Speaker::candidate, "Sure,", false, 6);
    const Transcript replyFinal = segment("r", Speaker::candidate, "Sure, the cache.", true, 6);
    // Its time of 5 falls between q at 3 and r at 6, so it is inserted at index 1.
    const Transcript earlier = segment("e", Speaker::candidate, "Hmm", true, 5);
    const Transcript next = segment("n", Speaker::interviewer, "Why?", true, 9);
    const QString waiting = QStringLiteral("waiting");

    struct Row {
        const char *what;
        QList<Transcript> segments;
        double size = 13;
        double opacity = 0.4;
        qsizetype first = 0;
        qsizetype removed = 0;
        QStringList formatted; // ids, or "waiting"
    };
    // Rows run in order on one ConversationText, so each splice is measured against the previous
    // row's state. For example, going from q final, e, r final back to q open, e, r open changes
    // indices 0 and 2, so first 0 and removed 3 replace the whole span, e included.
    const QList<Row> rows {
        {"nothing shown yet: the waiting line", {}, 13, 0.4, 0, 0, {waiting}},
        {"the same empty list again: nothing", {}, 13, 0.4, 0, 0, {}},
        {"the first segment replaces the waiting line", {question}, 13, 0.4, 0, 1, {u"q"_qs}},
        {"the open line is revised", {questionLonger}, 13, 0.4, 0, 1, {u"q"_qs}},
        {"an equal write changes nothing", {questionLonger}, 13, 0.4, 0, 0, {}},
        {"a new line of the other speaker", {questionLonger, reply}, 13, 0.4, 1, 0, {u"r"_qs}},
        {"the earlier open line revised and final", {questionFinal, reply}, 13, 0.4, 0, 1, {u"q"_qs}},
        {"a line that started earlier goes between", {questionFinal, earlier, reply}, 13, 0.4, 1, 0, {u"e"_qs}},
        {"the last line becomes final", {questionFinal, earlier, replyFinal}, 13, 0.4, 2, 1, {u"r"_qs}},
        {"two lines change at once: the span between them", {questionLonger, earlier, reply}, 13, 0.4, 0, 3,
            {u"q"_qs, u"e"_qs, u"r"_qs}},
        {"a new line at the end", {questionLonger, earlier, reply, next}, 13, 0.4, 3, 0, {u"n"_qs}},
        {"a line goes", {questionLonger, reply, next}, 13, 0.4, 1, 1, {}},
        {"a new font size formats everything", {questionLonger, reply, next}, 15, 0.4, 0, 3,
            {u"q"_qs, u"r"_qs, u"n"_qs}},
        {"a new text background formats everything", {questionLonger, reply, next}, 15, 0, 0, 3,
            {u"q"_qs, u"r"_qs, u"n"_qs}},
        {"a cleared session shows the waiting line", {}, 15, 0, 0, 3, {waiting}},
        {"a new session's first line", {next}, 15, 0, 0, 1, {u"n"_qs}},
    };
    // A single object across rows; recreating it per row would make every row look like a first
    // update.
    ConversationText text;
    for (const Row &row : rows) {
        // removed counts old pieces, not segments: the first row removes 0 because nothing was
        // shown, and the next non-empty row removes 1, the waiting line.
        const StyledTextSplice change = text.update(row.segments, row.size, row.opacity);
        EXPECT_EQ(change.first, row.first) << row.what;
        EXPECT_EQ(change.removed, row.removed) << row.what;
        QList<StyledText> expected;
        for (const QString &id : row.formatted) {
            if (id == waiting) {
                // The waiting line is formatted from an empty transcript list with the row's size
                // and opacity.
                expected.append(StreamFormatting::conversation({}, row.size, row.opacity));
                continue;
            }
            // Ids are looked up in the row's own segments, so the expected piece uses that row's
            // version of the line.
            const auto found = std::find_if(row.segments.begin(), row.segments.end(),
                [&id](const Transcript &segment) { return segment.id == id; });
            ASSERT_NE(found, row.segments.end()) << row.what;
            expected.append(StreamFormatting::conversationLine(*found, row.size, row.opacity));
        }
        EXPECT_EQ(change.pieces, expected) << row.what;
    }
}

} // namespace conversation_text_test
