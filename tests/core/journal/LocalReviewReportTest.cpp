/*
 * Exercises SessionReview::local, which turns journal events into a review without any AI
 * evaluation. It counts model requests and their outcomes by request id. It measures quick waits
 * from a pipeline start to each card appended in the same group. It fills coverage with fixed
 * limitation sentences, plus one for an interrupted session, and stamps the creation time. The
 * small builders below make events with only the fields the review reads: kind, title, request or
 * group id, status and observed time.
 */
#include "core/journal/ReviewEvent.h"
#include "core/journal/SessionReview.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace local_review_report_test {

// Carries 730 ms so the empty-journal test can show that created_at is written in UTC to whole
// seconds.
const QDateTime noon = QDateTime(QDate(2026, 10, 2), QTime(14, 5, 9, 730), Qt::UTC);

// Sequence 0, time 1 and body "{}" are fixed. Status and observed time are assigned after
// construction, since the constructor leaves them empty.
ReviewEvent event(const QString &kind, const QString &title, std::optional<QString> requestID = std::nullopt,
    std::optional<QString> groupID = std::nullopt, std::optional<qint64> status = std::nullopt,
    std::optional<double> observed = std::nullopt)
{
    ReviewEvent e = ReviewEvent(0, 1, kind, title, QStringLiteral("{}"), std::move(requestID), std::move(groupID));
    e.status_code = status;
    e.observed_ms = observed;
    return e;
}

// The title matters: a request whose title names the token-count endpoint is not counted as a
// model request, while this default title is.
ReviewEvent request(
    const QString &id, const QString &title = QStringLiteral("generate · /api/conversation/quick · started"))
{
    return event(QStringLiteral("request"), title, id);
}

// The kind, "response" or "failure", decides the outcome; the status is optional.
ReviewEvent outcome(const QString &kind, const QString &id, std::optional<qint64> status = std::nullopt)
{
    return event(kind, QStringLiteral("generate"), id, std::nullopt, status);
}

// Decision events pair by group id: the first start of a group sets the time that appended cards
// in that group are measured from.
ReviewEvent started(std::optional<QString> group, std::optional<double> observed)
{
    return event(QStringLiteral("decision"), QStringLiteral("Prompt pipeline · Started"), std::nullopt,
        std::move(group), std::nullopt, observed);
}

ReviewEvent appended(std::optional<QString> group, std::optional<double> observed)
{
    return event(QStringLiteral("decision"), QStringLiteral("Prompt display · Appended"), std::nullopt,
        std::move(group), std::nullopt, observed);
}

// Every local report lists these three limitations first; an interrupted session adds a fourth.
const QStringList firstThree = {
    QStringLiteral("AI evaluation is not enabled. No answer-quality or assistant-quality score has been generated."),
    QStringLiteral("Detailed text evidence stays on this computer for 30 days. No report evidence was uploaded."),
    QStringLiteral("Audio and screenshot pixels are not retained. Unobserved responses are unknown, not successful."),
};

TEST(LocalReviewReport, EmptyJournal)
{
    for (bool interrupted : {false, true}) {
        // The second argument is the dropped-event count, copied into coverage even though no
        // events were recorded.
        const SessionReview review = SessionReview::local({}, 4, interrupted, noon);
        ASSERT_TRUE(review.request_metrics.has_value());
        EXPECT_EQ(review.request_metrics->model_requests, 0);
        EXPECT_EQ(review.request_metrics->successful_responses, 0);
        EXPECT_EQ(review.request_metrics->failed_responses, 0);
        EXPECT_EQ(review.request_metrics->unresolved_requests, 0);
        // With no waits the summary is a default LatencySummary rather than missing.
        EXPECT_EQ(review.request_metrics->quick_waits, LatencySummary());
        EXPECT_EQ(review.schema_version, 1);
        EXPECT_EQ(review.rubric_version, QStringLiteral("review-v1"));
        EXPECT_TRUE(review.parts.isEmpty());
        EXPECT_EQ(review.coverage.recorded_events, 0);
        EXPECT_EQ(review.coverage.reviewed_events, 0);
        EXPECT_EQ(review.coverage.dropped_events, 4);
        EXPECT_EQ(review.coverage.interrupted, interrupted);
        QStringList expected = firstThree;
        if (interrupted)
            expected.append(QStringLiteral("The session was interrupted; the captured transcript may be incomplete."));
        EXPECT_EQ(review.coverage.limitations, expected);
        EXPECT_EQ(review.created_at, QStringLiteral("2026-10-02T14:05:09Z"));
    }
}

TEST(LocalReviewReport, RequestOutcomes)
{
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C"), d = QStringLiteral("D"),
                  e = QStringLiteral("E"), f = QStringLiteral("F"), g = QStringLiteral("G"), t = QStringLiteral("T");
    const QList<ReviewEvent> events = {
        outcome(QStringLiteral("response"), a), // recorded before its request
        request(a), // success
        request(b), // 404 → failure
        outcome(QStringLiteral("response"), b, 404),
        request(c), // 399 → success
        outcome(QStringLiteral("response"), c, 399),
        request(d), // failure first wins
        outcome(QStringLiteral("failure"), d, 200), outcome(QStringLiteral("response"), d),
        request(e), // two requests, one success: both count
        request(e), outcome(QStringLiteral("response"), e),
        request(f), // no outcome
        event(QStringLiteral("request"), QStringLiteral("x")), // no request id: counts, unresolved
        request(t, QStringLiteral("count · /v1/responses/input_tokens · started")), // token count: ignored
        outcome(QStringLiteral("response"), t), outcome(QStringLiteral("response"), g), // matches no request
        event(QStringLiteral("response"), QStringLiteral("y")), // no request id
        event(QStringLiteral("Request"), QStringLiteral("z"), QStringLiteral("Z")), // kind is case-sensitive
    };
    // Counting traced: model requests are A, B, C, D, both E, F and the one without an id, 8 in
    // all, while T and the capitalised kind are skipped. Successes are A, C and each E request, 4
    // in all, so a response recorded before its request still resolves it and 399 succeeds.
    // Failures are B with 404 and D, whose failure came first, 2 in all. F and the id-less request
    // stay unresolved, 2 in all. Outcomes that match no counted request add nothing.
    const ReviewRequestMetrics m = SessionReview::local(events, 0, false, noon).request_metrics.value();
    EXPECT_EQ(m.model_requests, 8);
    EXPECT_EQ(m.successful_responses, 4);
    EXPECT_EQ(m.failed_responses, 2);
    EXPECT_EQ(m.unresolved_requests, 2);
    // recorded_events counts every event passed in, the ignored ones included.
    EXPECT_EQ(SessionReview::local(events, 0, false, noon).coverage.recorded_events, events.size());
}

TEST(LocalReviewReport, QuickWaits)
{
    const QString g1 = QStringLiteral("G1"), g2 = QStringLiteral("G2"), g3 = QStringLiteral("G3");
    const QList<ReviewEvent> events = {
        started(g1, 100),
        started(g1, 50), // second start of the group: ignored
        started(std::nullopt, 0),
        appended(g1, 100), // same time: wait 0
        appended(g1, 350.25), // second card of the run: 250.25 from the same start
        appended(g1, 99), // before its start: nothing
        appended(g1, std::nullopt),
        started(g2, std::nullopt),
        appended(g2, 500), // start without a time: nothing
        appended(g3, 500), // no start
        appended(std::nullopt, 500),
    };
    // Only G1 yields waits. Its first start at 100 is paired with appends at 100 and 350.25,
    // giving 0 and 250.25. An append earlier than its start, any event missing a time or group,
    // and a group with no start or an untimed start produce nothing.
    const LatencySummary waits = SessionReview::local(events, 0, false, noon).request_metrics->quick_waits;
    EXPECT_EQ(waits, LatencySummary::of({0, 250.25}));
    EXPECT_EQ(waits.count, 2);
    EXPECT_EQ(waits.maxMs, 250.25);
}

TEST(LocalReviewReport, PercentilesFollowTheWaits)
{
    // Builds n groups, each started at 1000 and appended at 1000 + i, so the waits are exactly 1
    // through n ms.
    const auto summary = [](int n) {
        QList<ReviewEvent> events;
        for (int i = 1; i <= n; ++i) {
            const QString group = QString::number(i);
            events.append(started(group, 1000));
            events.append(appended(group, 1000 + i));
        }
        return SessionReview::local(events, 0, false, noon).request_metrics->quick_waits;
    };
    // The expected percentiles fit the ceil(p·n)-th smallest wait. For two waits the median is the
    // 1st, for three it is the 2nd, and for twenty p95 is the 19th. Below twenty waits p95 is left
    // absent.
    EXPECT_EQ(summary(1).p50Ms, 1);
    EXPECT_EQ(summary(2).p50Ms, 1);
    EXPECT_EQ(summary(3).p50Ms, 2);
    EXPECT_FALSE(summary(19).p95Ms.has_value());
    EXPECT_EQ(summary(20).p95Ms, 19);
    // The mean of 1 through 20 is 210 / 20 = 10.5.
    EXPECT_EQ(summary(20).meanMs, 10.5);
}

TEST(LocalReviewReport, ReportsDifferOnlyInTheirStamp)
{
    const QList<ReviewEvent> events
        = {request(QStringLiteral("A")), outcome(QStringLiteral("response"), QStringLiteral("A"))};
    SessionReview first = SessionReview::local(events, 1, true, noon);
    SessionReview second = SessionReview::local(events, 1, true, noon.addSecs(1));
    // The stamp takes part in equality. Once it is copied over, reports built from the same
    // events, drop count and interruption flag are equal.
    EXPECT_NE(first, second);
    second.created_at = first.created_at;
    EXPECT_EQ(first, second);
    // A local report survives its own JSON round trip unchanged.
    EXPECT_EQ(SessionReview::fromJson(first.toJson()).value(), first);
}

} // namespace local_review_report_test
