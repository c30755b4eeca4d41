/*
 * Tests the free functions that choose a session's review state and report and build every
 * displayed review string. Inputs are review states, request metrics, parts, findings and
 * coverage. Each test builds plain values and compares exact strings, so any change in wording,
 * separators or number formatting shows up here.
 */
#include "app/review/SessionReviewText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace session_review_text_test {

// Each call gets a fresh random session id, so a state matches no other id unless its `session_id`
// is overwritten, as the first test does.
ReviewState state(const QString &value, qint64 completed = 0)
{
    ReviewState result;
    result.session_id = QUuid::createUuid();
    result.state = value;
    result.completed = completed;
    return result;
}

TEST(SessionReviewText, StateAndReportChoice)
{
    const QUuid id = QUuid::createUuid();
    ReviewState first = state(QStringLiteral("running"));
    first.session_id = id;
    ReviewState second = state(QStringLiteral("ready"));
    second.session_id = id;
    // No list gives no state, and a list whose only state has another session id also gives none.
    // When two states match, the first in the list wins.
    EXPECT_EQ(reviewStateFor(std::nullopt, id), std::nullopt);
    EXPECT_EQ(reviewStateFor(QList<ReviewState>{state(QStringLiteral("ready"))}, id), std::nullopt);
    EXPECT_EQ(reviewStateFor(QList<ReviewState>{first, second}, id)->state, QStringLiteral("running"));

    SessionReview stored;
    stored.rubric_version = QStringLiteral("stored");
    SessionReview carried;
    carried.rubric_version = QStringLiteral("carried");
    ReviewState withResult = first;
    withResult.result = carried;
    // The report carried in the state's `result` wins over the stored one. A state without a
    // result falls back to the stored report, and with neither there is no report.
    EXPECT_EQ(reviewReportFor(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(reviewReportFor(std::nullopt, stored)->rubric_version, QStringLiteral("stored"));
    EXPECT_EQ(reviewReportFor(first, stored)->rubric_version, QStringLiteral("stored"));
    EXPECT_EQ(reviewReportFor(withResult, stored)->rubric_version, QStringLiteral("carried"));
}

TEST(SessionReviewText, RowsPerStatus)
{
    const QString notReviewed = QStringLiteral("This section has not been reviewed yet.");
    const QString uploaded = QStringLiteral("Evidence uploaded. Your review continues in the cloud; you can close brivane.");
    // One row per state value holds what each helper must return for it. An empty `state` stands
    // for no review state at all.
    struct Case {
        std::optional<QString> state;
        QString key;
        QString note;
        bool stopped;
        bool marksRead;
        QString placeholder;
    };
    // The load key is the state name, a dash and the completed count. With no state the key is
    // "-0". The queued and running rows share one progress note, and only local and ready mark the
    // review read.
    const QList<Case> cases{
        {std::nullopt, QStringLiteral("-0"), {}, false, false, notReviewed},
        {QStringLiteral("local"), QStringLiteral("local-0"), {}, false, true, QStringLiteral("AI review has not run.")},
        {QStringLiteral("uploading"), QStringLiteral("uploading-0"),
            QStringLiteral("Keep brivane open until upload completes. If you close it earlier, upload resumes when you "
                           "return."),
            false, false, notReviewed},
        {QStringLiteral("queued"), QStringLiteral("queued-0"), uploaded, false, false, notReviewed},
        {QStringLiteral("running"), QStringLiteral("running-2"), uploaded, false, false, notReviewed},
        {QStringLiteral("ready"), QStringLiteral("ready-2"), {}, false, true,
            QStringLiteral("No assessable evidence was recorded.")},
        {QStringLiteral("failed"), QStringLiteral("failed-2"), {}, true, false, notReviewed},
        {QStringLiteral("unknown"), QStringLiteral("unknown-2"), {}, true, false, notReviewed},
        {QStringLiteral("paused"), QStringLiteral("paused-2"), {}, false, false, notReviewed},
    };
    for (const Case &c : cases) {
        std::optional<ReviewState> value;
        if (c.state)
            value = state(*c.state, c.key.endsWith(u'2') ? 2 : 0);
        // Labels failure messages with the state name, or "none" when there is no state.
        const std::string name = c.state.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(reviewLoadKey(value), c.key) << name;
        EXPECT_EQ(reviewProgressNote(value), c.note) << name;
        EXPECT_EQ(reviewStopped(value), c.stopped) << name;
        EXPECT_EQ(reviewMarksRead(value), c.marksRead) << name;
        EXPECT_EQ(reviewSectionPlaceholder(QStringLiteral("answers"), value), c.placeholder) << name;
        // The strategy placeholder is the same for every state, including none.
        EXPECT_EQ(reviewSectionPlaceholder(QStringLiteral("strategy"), value),
            QStringLiteral("A strategy summary is not available yet. Older reports are preserved without "
                           "automatically rerunning AI review."))
            << name;
        // Only the local state gives a scoring note that starts with the local-statistics
        // sentence.
        EXPECT_EQ(reviewScoringNote(value).startsWith(QStringLiteral("Local statistics only.")), c.state == u"local")
            << name;
    }
    // Without a state the status line is the pending text; with one it is the state's own label.
    EXPECT_EQ(reviewStatusLine(std::nullopt),
        QStringLiteral("Report pending upload, or unavailable for this older session."));
    const ReviewState ready = state(QStringLiteral("ready"));
    EXPECT_EQ(reviewStatusLine(ready), ready.label());
}

TEST(SessionReviewText, StoppedLine)
{
    ReviewState failed = state(QStringLiteral("failed"));
    // A missing error code is shown as "unknown" inside the parentheses.
    EXPECT_EQ(reviewStoppedLine(failed), QStringLiteral("The review stopped (unknown). Completed sections are preserved."));
    failed.error_code = QStringLiteral("BUDGET");
    EXPECT_EQ(reviewStoppedLine(failed), QStringLiteral("The review stopped (BUDGET). Completed sections are preserved."));
}

TEST(SessionReviewText, Metrics)
{
    ReviewRequestMetrics metrics;
    metrics.model_requests = 9;
    metrics.successful_responses = 7;
    metrics.failed_responses = 1;
    metrics.unresolved_requests = 1;
    // The four counts appear in this fixed order, joined by middle dots.
    EXPECT_EQ(reviewRequestsLine(metrics),
        QStringLiteral("9 model requests \u00b7 7 responses \u00b7 1 failures \u00b7 1 unresolved"));

    LatencySummary waits;
    waits.count = 12;
    waits.p50Ms = 850;
    // At 12 samples with no P95, P50 850 ms shows as "0.85s" and P95 as insufficient. At 30
    // samples with P95 set, 1234 ms rounds to "1.23s" and 5000 ms shows as "5.00s". Empty metrics
    // give 0 samples and P50 "Unavailable".
    EXPECT_EQ(reviewQuickWaitLine(waits),
        QStringLiteral("Quick prompt wait \u00b7 12 samples \u00b7 P50 0.85s \u00b7 P95 Insufficient samples"));
    waits = {};
    waits.count = 30;
    waits.p50Ms = 1234;
    waits.p95Ms = 5000;
    EXPECT_EQ(reviewQuickWaitLine(waits), QStringLiteral("Quick prompt wait \u00b7 30 samples \u00b7 P50 1.23s \u00b7 P95 5.00s"));
    EXPECT_EQ(reviewQuickWaitLine({}),
        QStringLiteral("Quick prompt wait \u00b7 0 samples \u00b7 P50 Unavailable \u00b7 P95 Insufficient samples"));
}

TEST(SessionReviewText, PartsAndFindings)
{
    ReviewPart part;
    part.stage = QStringLiteral("answers");
    part.start = 75;
    part.end = -3;
    part.assessment.summary = QStringLiteral("<b>Summary</b>");
    part.model = QStringLiteral("gpt");
    // A start of 75 s shows as 01:15, and an end of -3 shows as 00:00. The summary is passed
    // through with its markup unchanged.
    EXPECT_EQ(reviewPartTitle(part), QStringLiteral("01:15\u201300:00 \u00b7 <b>Summary</b>"));
    // Without an effort value the model line says "not recorded".
    EXPECT_EQ(reviewPartModelLine(part), QStringLiteral("gpt \u00b7 not recorded"));
    part.effort = QStringLiteral("high");
    EXPECT_EQ(reviewPartModelLine(part), QStringLiteral("gpt \u00b7 high"));
    part.stage = QStringLiteral("strategy");
    // A strategy part gets a fixed title instead of its times and summary.
    EXPECT_EQ(reviewPartTitle(part), QStringLiteral("Strategy findings"));

    ReviewFinding finding;
    finding.dimension = QStringLiteral("Clarity");
    finding.confidence = QStringLiteral("high");
    // An answers finding without a score is "Not assessable". A score of 7 is shown as 7/5, not
    // capped. A strategy finding replaces dimension and score with "Session-level assessment".
    EXPECT_EQ(reviewFindingDetail(QStringLiteral("answers"), finding),
        QStringLiteral("Clarity \u00b7 Not assessable \u00b7 Evidence confidence: high"));
    finding.score = 7;
    EXPECT_EQ(reviewFindingDetail(QStringLiteral("assistant"), finding),
        QStringLiteral("Clarity \u00b7 7/5 \u00b7 Evidence confidence: high"));
    EXPECT_EQ(reviewFindingDetail(QStringLiteral("strategy"), finding),
        QStringLiteral("Session-level assessment \u00b7 Evidence confidence: high"));
    // With no suggestion the line is empty, not a bare "Next step:".
    EXPECT_EQ(reviewSuggestionLine(finding), QString());
    finding.suggestion = QStringLiteral("Slow down");
    EXPECT_EQ(reviewSuggestionLine(finding), QStringLiteral("Next step: Slow down"));
    // The evidence title counts the finding's evidence entries, starting at 0.
    EXPECT_EQ(reviewEvidenceTitle(finding), QStringLiteral("Evidence (0)"));
    finding.evidence.append({QStringLiteral("e1"), QStringLiteral("quote")});
    EXPECT_EQ(reviewEvidenceTitle(finding), QStringLiteral("Evidence (1)"));
    EXPECT_EQ(reviewEventLabel(QStringLiteral("e1")), QStringLiteral("Event e1"));

    ReviewCoverage coverage;
    coverage.recorded_events = 10;
    coverage.reviewed_events = 8;
    coverage.dropped_events = 2;
    EXPECT_EQ(reviewCoverageLine(coverage),
        QStringLiteral("10 recorded events \u00b7 8 included in review units \u00b7 2 missing events"));
    EXPECT_EQ(reviewRubricLine(QStringLiteral("r3")), QStringLiteral("Rubric: r3"));
}

} // namespace session_review_text_test
