/*
 * Tests for SpeechTranscriptAssembler, which turns a recogniser's successive partial results into
 * Transcript segments. Each receive call carries the full text so far, its word timings, a final
 * flag and a sequence number. It returns the segments to publish: either the open segment
 * republished under its id, or an earlier segment closed as final followed by a new one. Timed
 * words decide where an utterance ends, while untimed results rely on comparing texts. After a
 * final result or finish(), everything further is ignored.
 */
#include "core/capture/SpeechTranscriptAssembler.h"

#include <gtest/gtest.h>

namespace brivane {
namespace speech_transcript_assembler_test {

// Words of `text` split at spaces, each `step` seconds long from `start` on; untimed
// (all zero) when `step` is 0.
QList<SpeechWord> wordsOf(const QString &text, double start = 0, double step = 0)
{
    QList<SpeechWord> words;
    qsizetype at = 0;
    double time = start;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // Searching from the end of the previous match places repeated words at their successive
        // offsets.
        at = text.indexOf(word, at);
        // A word holds its start, its duration, and its UTF-16 offset and length within text.
        words.append({step > 0 ? time : 0.0, step, {at, word.size()}});
        at += word.size();
        time += step;
    }
    return words;
}

class Assembler : public ::testing::Test
{
protected:
    // As the expected segments show, 10.0 is added to word start times and is also the time used
    // when an untimed result gives none. Ids come out as ID-1, ID-2 and so on.
    SpeechTranscriptAssembler assembler{Speaker::interviewer, 10.0, [this] { return QStringLiteral("ID-%1").arg(++ids); }};
    int ids = 0;
    int sequence = 0;

    QList<Transcript> untimed(const QString &text, bool final = false, std::optional<double> at = std::nullopt)
    {
        // Each helper call takes the next sequence number, so calls stay in order unless a test
        // passes its own numbers.
        return assembler.receive(text, wordsOf(text), final, ++sequence, at);
    }
    QList<Transcript> timed(const QString &text, double start, double step = 0.5, bool final = false)
    {
        return assembler.receive(text, wordsOf(text, start, step), final, ++sequence);
    }
};

Transcript segment(const QString &id, const QString &text, bool isFinal, double time)
{
    return {id, Speaker::interviewer, text, isFinal, time};
}

TEST_F(Assembler, RepublishesTheGrowingUtteranceUnderOneIdAndTime)
{
    // The first result fixes the time, so later times such as 13.0 do not move it.
    EXPECT_EQ(untimed(QStringLiteral("tell"), false, 12.5), QList{segment("ID-1", "tell", false, 12.5)});
    EXPECT_EQ(untimed(QStringLiteral("tell me"), false, 13.0), QList{segment("ID-1", "tell me", false, 12.5)});
    EXPECT_EQ(untimed(QStringLiteral("tell me more"), true), QList{segment("ID-1", "tell me more", true, 12.5)});
    EXPECT_TRUE(assembler.isFinished());
    // Once a final result has arrived, the assembler publishes nothing more.
    EXPECT_TRUE(untimed(QStringLiteral("anything after the final")).isEmpty());
}

TEST_F(Assembler, IgnoresOutOfOrderAndRepeatedSequenceNumbers)
{
    EXPECT_EQ(assembler.receive(QStringLiteral("one"), {}, false, 1).size(), 1);
    EXPECT_EQ(assembler.receive(QStringLiteral("one two three"), {}, false, 3).size(), 1);
    // 2 is below the last seen 3, and the second 3 repeats it, so neither is applied.
    EXPECT_TRUE(assembler.receive(QStringLiteral("one two"), {}, false, 2).isEmpty());
    EXPECT_TRUE(assembler.receive(QStringLiteral("one two"), {}, false, 3).isEmpty());
    EXPECT_EQ(assembler.current()->text, QStringLiteral("one two three"));
}

TEST_F(Assembler, KeepsTheLongerTextWhenAResultOnlyShrinks)
{
    (void)untimed(QStringLiteral("hello world how"));
    EXPECT_TRUE(untimed(QStringLiteral("Hello  world")).isEmpty());
    // The shorter result was not a reset, so it was dropped and the longer text kept. The final
    // below closes that text with the base time 10.0, since no time was given.
    EXPECT_EQ(assembler.current()->text, QStringLiteral("hello world how"));
    // A final that only shrinks closes the open text instead.
    EXPECT_EQ(untimed(QStringLiteral("hello"), true), QList{segment("ID-1", "hello world how", true, 10.0)});
}

TEST_F(Assembler, AMuchShorterUntimedResultStartsANewUtterance)
{
    (void)untimed(QStringLiteral("tell me about a time you failed"), false, 11.0);
    // The seven-word text is closed as final under its own time 11.0 before the short text opens
    // ID-2 at 15.0.
    EXPECT_EQ(untimed(QStringLiteral("so"), false, 15.0),
              (QList{segment("ID-1", "tell me about a time you failed", true, 11.0), segment("ID-2", "so", false, 15.0)}));
}

TEST_F(Assembler, ShortTextsAreTooShortToJudgeAReset)
{
    (void)untimed(QStringLiteral("yes"));
    // A single three-letter word is too short to judge, so the new text replaces the old one under
    // the same id.
    EXPECT_EQ(untimed(QStringLiteral("no")), QList{segment("ID-1", "no", false, 10.0)});
}

TEST(SpeechTranscriptAssemblerReset, JudgesByWordsIdeographsOrLength)
{
    struct Case {
        const char *previous;
        const char *incoming;
        bool reset;
    };
    // A reset needs a previous text of at least three words, six ideographs or forty characters,
    // and an incoming text that is not its prefix.
    const Case cases[] = {
        {"one two three", "x", true},
        {"one two", "x", false},                            // two words, short
        {"一二三四五六", "x", true},                          // six ideographs
        {"一二三四五", "x", false},                           // five
        {"abcdefghijabcdefghijabcdefghijabcdefghij", "x", true}, // forty characters, one word
        {"one two three", "one", false},                    // a prefix is no reset
        {"one two three four", "one two three", false},     // not under half as long
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SpeechTranscriptAssembler::isUntimedReset(QString::fromUtf8(c.previous), QString::fromUtf8(c.incoming)),
                  c.reset)
            << c.previous << " → " << c.incoming;
    }
}

TEST_F(Assembler, CommitsWhenTheRecogniserDropsItsEarlierWords)
{
    (void)timed(QStringLiteral("first part of it"), 0.0, 0.75); // words 0.0 … 3.0
    // The new result starts at 3.5, after the open text's last word ends at 3.0. The open text is
    // therefore committed whole, and ID-2 takes 10.0 + 3.5.
    const auto committed = timed(QStringLiteral("new words"), 3.5);
    EXPECT_EQ(committed,
              (QList{segment("ID-1", "first part of it", true, 10.0), segment("ID-2", "new words", false, 13.5)}));
    // committedThrough is the start of the result that caused the commit.
    EXPECT_EQ(assembler.committedThrough(), 3.5);

    // A result restating everything: the words before 3.4 s and their text are dropped.
    const QString restated = QStringLiteral("first part of it new words again");
    // Words 0–3 keep their old times 0–2.25, and words 4–6 move to 3.5, 4.0 and 4.5, the committed
    // point onward.
    QList<SpeechWord> words = wordsOf(restated, 0.0, 0.75);
    words[4].start = 3.5;
    words[5].start = 4.0;
    words[6].start = 4.5;
    words[6].duration = 0.5;
    // The text is cut at the first remaining word's offset, so only new words again is published,
    // under the same id and time.
    EXPECT_EQ(assembler.receive(restated, words, false, ++sequence),
              QList{segment("ID-2", "new words again", false, 13.5)});
}

TEST_F(Assembler, CommitsOnlyTheWordsBeforeTheNewStart)
{
    (void)timed(QStringLiteral("alpha beta gamma delta"), 0.0, 1.0); // 0,1,2,3 → end 4
    // gamma starts at 2.0, only 0.05 before the new start of 2.05, so it stays with the new
    // utterance. Only alpha and beta, starting at 0 and 1, are committed.
    EXPECT_EQ(timed(QStringLiteral("gamma delta epsilon"), 2.05, 1.0),
              (QList{segment("ID-1", "alpha beta", true, 10.0), segment("ID-2", "gamma delta epsilon", false, 12.05)}));
}

TEST_F(Assembler, DropsAStaleTimedResult)
{
    (void)timed(QStringLiteral("one two three four"), 0.0, 1.0); // ends at 4.0
    // This result has the same start but ends at 2.0 instead of 4.0, so it is stale and nothing is
    // published.
    EXPECT_TRUE(timed(QStringLiteral("one two"), 0.0, 1.0).isEmpty()); // ends at 2.0
    EXPECT_EQ(assembler.current()->text, QStringLiteral("one two three four"));
    // A stale final result still closes the longer open text.
    EXPECT_EQ(timed(QStringLiteral("one two"), 0.0, 1.0, true), QList{segment("ID-1", "one two three four", true, 10.0)});
}

TEST_F(Assembler, EmptyResultsPublishNothingButAFinalOneClosesTheOpenText)
{
    // Whitespace alone opens nothing, so the first real text still gets ID-1.
    EXPECT_TRUE(untimed(QStringLiteral("  \n")).isEmpty());
    (void)untimed(QStringLiteral("open text"));
    EXPECT_TRUE(untimed(QStringLiteral(" ")).isEmpty());
    EXPECT_EQ(untimed(QString(), true), QList{segment("ID-1", "open text", true, 10.0)});
    // The final result already closed the assembler, so finish has nothing left to publish.
    EXPECT_TRUE(assembler.finish().isEmpty());
}

TEST_F(Assembler, FinishClosesEvenWithoutAnOpenTranscript)
{
    // With nothing open, finish publishes nothing but still closes the assembler.
    EXPECT_TRUE(assembler.finish().isEmpty());
    EXPECT_TRUE(assembler.isFinished());
    EXPECT_TRUE(untimed(QStringLiteral("late")).isEmpty());
}

TEST_F(Assembler, CutsNeverSplitASurrogatePairOrLeaveTheText)
{
    (void)timed(QStringLiteral("first part of it"), 0.0, 0.75);
    (void)timed(QStringLiteral("new words"), 3.5);
    // The remaining word claims to start inside "😀" (between its two halves).
    const QString text = QStringLiteral("old 😀x");
    // In old 😀x the emoji takes UTF-16 units 4 and 5 and x takes unit 6. The second word claims
    // offset 5, between the emoji's two halves.
    const QList<SpeechWord> split{{0.0, 0.5, {0, 3}}, {3.6, 1.0, {5, 2}}};
    // The cut moves back to 4, the start of the pair, and the segment keeps ID-2's time of 13.5.
    EXPECT_EQ(assembler.receive(text, split, false, ++sequence), QList{segment("ID-2", "😀x", false, 13.5)});
    // A cut beyond the text is ignored.
    const QList<SpeechWord> outside{{0.0, 0.5, {0, 3}}, {3.7, 1.0, {40, 2}}};
    // Offset 40 lies past the seven-unit text, so the whole result is ignored, final flag
    // included.
    EXPECT_TRUE(assembler.receive(text, outside, true, ++sequence).isEmpty());
    EXPECT_FALSE(assembler.isFinished());
}

} // namespace
} // namespace brivane
