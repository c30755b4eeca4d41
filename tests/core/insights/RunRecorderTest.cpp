/*
 * Checks RunRecorder and InsightStreamCursor. RunRecorder keeps one record per run id, applies
 * updates until the first finish and ignores later ones, and clamps bad elapsed times.
 * InsightStreamCursor takes events only for its operation and revision. Each run of events starts
 * with "accepted" at sequence 0, after which it admits a single attempt with strictly rising
 * sequence numbers.
 */
#include "core/insights/InsightStreamCursor.h"
#include "core/insights/RunRecorder.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brivane;

TEST(RunRecorder, RecordsOnceAndTheFirstFinishWins)
{
    RunRecorder recorder;
    InsightRun run = InsightRun::make(newUuid(), newUuid(), 0, u"Q"_qs, false);
    recorder.start(run);
    run.question = u"other"_qs;
    // A second start with the same id is ignored, so the question stays "Q".
    recorder.start(run);
    ASSERT_EQ(recorder.runs().size(), 1);
    EXPECT_EQ(recorder.runs().at(0).question, u"Q"_qs);

    recorder.update(run.id, [](InsightRun &r) { r.reason = u"working"_qs; });
    const QDateTime first(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // Passes the outcome, elapsed milliseconds, reason and end time.
    recorder.finish(run.id, InsightOutcome::failed, 1500, std::nullopt, first);
    recorder.finish(run.id, InsightOutcome::displayed, 9000, u"late"_qs);
    recorder.update(run.id, [](InsightRun &r) { r.model = u"late"_qs; });
    const InsightRun &done = recorder.runs().at(0);
    EXPECT_EQ(done.outcome, InsightOutcome::failed);
    EXPECT_FALSE(done.reason.has_value()); // the finish's reason replaces the earlier one
    EXPECT_EQ(done.elapsedMs, 1500);
    EXPECT_EQ(done.endedAt, u"2026-01-02T03:04:05Z"_qs);
    // The update made after finishing was dropped, so model keeps make's value.
    EXPECT_EQ(done.model, u"gpt-6-luna"_qs);
    // A failed outcome leaves no display time.
    EXPECT_FALSE(done.displayedMs.has_value());

    for (const double bad : {-5.0, std::numeric_limits<double>::quiet_NaN()}) {
        const InsightRun shown = InsightRun::make(newUuid(), newUuid(), 0, u"Q"_qs, false);
        recorder.start(shown);
        // Negative and NaN elapsed times become 0, and a displayed run gets a display time of 0.
        recorder.finish(shown.id, InsightOutcome::displayed, bad, std::nullopt);
        EXPECT_EQ(recorder.runs().last().elapsedMs, 0);
        EXPECT_EQ(recorder.runs().last().displayedMs, 0.0);
    }
    recorder.finish(newUuid(), InsightOutcome::failed, 1, std::nullopt); // unknown id: nothing
    // One run from the start plus two from the loop; the unknown id added none.
    EXPECT_EQ(recorder.runs().size(), 3);
}

TEST(InsightStreamCursor, AcceptsOneAttemptInRisingOrder)
{
    const QUuid operation = newUuid();
    const QString op = uuidUpper(operation).toLower(); // either case parses
    const QString a = uuidUpper(newUuid());
    const QString b = uuidUpper(newUuid());
    const auto text = [](const QString &s) { return std::optional<QString>(s); };

    InsightStreamCursor cursor(operation, 2);
    // Before any event is accepted, the first must be "accepted" at sequence 0 with revision 2. It
    // must also name this cursor's operation as a UUID and give an attempt that is a UUID.
    EXPECT_FALSE(cursor.accept(text(op), text(a), 1, text(u"delta"_qs), 2)); // before any accepted
    EXPECT_FALSE(cursor.accept(text(op), text(a), 1, text(u"accepted"_qs), 2)); // accepted must be 0
    EXPECT_FALSE(cursor.accept(text(op), text(a), 0, text(u"accepted"_qs), std::nullopt)); // no revision
    EXPECT_FALSE(cursor.accept(text(op), text(a), 0, text(u"accepted"_qs), 3)); // other revision
    EXPECT_FALSE(cursor.accept(std::nullopt, text(a), 0, text(u"accepted"_qs), 2));
    EXPECT_FALSE(cursor.accept(text(u"op-1"_qs), text(a), 0, text(u"accepted"_qs), 2));
    EXPECT_FALSE(cursor.accept(text(uuidUpper(newUuid())), text(a), 0, text(u"accepted"_qs), 2));
    EXPECT_FALSE(cursor.accept(text(op), text(u"attempt"_qs), 0, text(u"accepted"_qs), 2));
    EXPECT_TRUE(cursor.accept(text(op), text(a), 0, text(u"accepted"_qs), 2));
    // Once attempt a is accepted, events from any other attempt are refused.
    EXPECT_FALSE(cursor.accept(text(op), text(b), 5, text(u"accepted"_qs), 2)); // another attempt
    // Sequence numbers may skip (0 to 3) but must rise; repeats and falls are refused.
    EXPECT_TRUE(cursor.accept(text(op), text(a), 3, text(u"delta"_qs), 2));
    EXPECT_FALSE(cursor.accept(text(op), text(a), 3, text(u"delta"_qs), 2)); // repeated
    EXPECT_FALSE(cursor.accept(text(op), text(a), 2, text(u"delta"_qs), 2)); // falling
    // A missing event type is accepted once the attempt is set.
    EXPECT_TRUE(cursor.accept(text(op), text(a), 4, std::nullopt, 2));

    // A cursor without a revision accepts any revision, absent or not.
    InsightStreamCursor anyRevision(operation, std::nullopt);
    EXPECT_TRUE(anyRevision.accept(text(op), text(a), 0, text(u"accepted"_qs), std::nullopt));
    EXPECT_TRUE(anyRevision.accept(text(op), text(a), 1, text(u"usage"_qs), 7));
}
