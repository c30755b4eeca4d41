/*
 * Tests what a session review view shows and asks of its review source as the session's review
 * state changes. A FakeReviewSource returns the states and status a test sets and records every
 * load, read mark, retry and load cancel token. The view loads when shown and loads again whenever
 * the state's key changes. It marks the review read for local and ready states and cancels a
 * superseded load, or the last load when the view closes. A failed state offers a retry behind a
 * confirmation dialog. `shownTexts()` gives the texts the view currently displays, in order.
 */
#include "app/review/ReviewSource.h"
#include "app/review/SessionReviewView.h"
#include "support/QtPrinters.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace brivane;

namespace session_review_view_test {

// Reviews set by the test; the operations are recorded, a load can fail with the
// account's text.
class FakeReviewSource final : public ReviewSource
{
public:
    // Left empty, the source knows of no reviews at all.
    std::optional<QList<ReviewState>> states;
    QString status;
    QList<QUuid> loads, reads, retries;
    // The cancel token of every load, in order.
    QList<CancelToken> loadTokens;
    // When set, each load writes the account's failure text into `status` and signals the change
    // before the load finishes.
    bool failLoads = false;

    std::optional<QList<ReviewState>> reviews() const override { return states; }
    QString reviewStatus() const override { return status; }
    QCoro::Task<void> loadReview(QUuid id, CancelToken cancel) override
    {
        loads.append(id);
        loadTokens.append(cancel);
        if (failLoads) {
            status = QStringLiteral("Report is temporarily unavailable.");
            Q_EMIT reviewStatusChanged();
        }
        co_return;
    }
    void markReviewRead(const QUuid &id) override { reads.append(id); }
    QCoro::Task<void> retryReview(QUuid id) override
    {
        retries.append(id);
        co_return;
    }
    // Emits reviewsChanged so the view reacts as it would to a real source update.
    void set(const QList<ReviewState> &value)
    {
        states = value;
        Q_EMIT reviewsChanged();
    }
};

// One shared session id, so the states built below belong to the session each view is opened for.
const QUuid session = QUuid::createUuid();

ReviewState state(const QString &value, qint64 completed = 0)
{
    ReviewState result;
    result.session_id = session;
    result.state = value;
    result.completed = completed;
    return result;
}

// Start 75 s and end 130 s give the title times "01:15–02:10", and the summary is "S" followed by
// the index. The single finding has a marked-up title and no score, so its detail reads "Not
// assessable".
ReviewPart part(const QString &stage, qint64 index)
{
    ReviewPart result;
    result.stage = stage;
    result.index = index;
    result.start = 75;
    result.end = 130;
    result.model = QStringLiteral("m");
    result.assessment.summary = QStringLiteral("S") + QString::number(index);
    ReviewFinding finding;
    finding.title = QStringLiteral("<b>F</b>");
    finding.dimension = QStringLiteral("Clarity");
    finding.confidence = QStringLiteral("high");
    result.assessment.findings.append(finding);
    return result;
}

const QString pending = QStringLiteral("Report pending upload, or unavailable for this older session.");
const QString notReviewed = QStringLiteral("This section has not been reviewed yet.");
const QString noStrategy = QStringLiteral(
    "A strategy summary is not available yet. Older reports are preserved without automatically rerunning AI review.");

// With no state and no report, only the pending line shows. The view asks for one load and marks
// nothing read.
TEST(SessionReviewView, NoStateNoReport)
{
    FakeReviewSource source;
    SessionReviewView view(session, std::nullopt, &source);
    view.show();
    EXPECT_EQ(view.shownTexts(), QStringList{pending});
    EXPECT_EQ(source.loads, QList<QUuid>{session});
    EXPECT_TRUE(source.reads.isEmpty());
}

// The source's failure text is added after the pending line.
TEST(SessionReviewView, LoadFailureShowsTheAccountText)
{
    FakeReviewSource source;
    source.failLoads = true;
    SessionReviewView view(session, std::nullopt, &source);
    view.show();
    EXPECT_EQ(view.shownTexts(), (QStringList{pending, QStringLiteral("Report is temporarily unavailable.")}));
}

// The view lists only the two answers parts by title. The "other" part gives no title row. With no
// request metrics, no requests line appears.
TEST(SessionReviewView, RunningWithTwoAnswerParts)
{
    FakeReviewSource source;
    ReviewState running = state(QStringLiteral("running"), 2);
    SessionReview result;
    result.parts = {part(QStringLiteral("answers"), 0), part(QStringLiteral("answers"), 1),
        part(QStringLiteral("other"), 2)};
    result.rubric_version = QStringLiteral("r1");
    running.result = result;
    source.states = QList<ReviewState>{running};
    SessionReviewView view(session, std::nullopt, &source);
    view.show();
    const QStringList texts = view.shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Evidence uploaded. Your review continues in the cloud; you can close brivane.")));
    EXPECT_EQ(texts.count(QStringLiteral("01:15\u201302:10 \u00b7 S0")), 1);
    EXPECT_EQ(texts.count(QStringLiteral("01:15\u201302:10 \u00b7 S1")), 1);
    EXPECT_FALSE(texts.contains(QStringLiteral("01:15\u201302:10 \u00b7 S2")));
    EXPECT_EQ(texts.count(notReviewed), 1); // "brivane quality"
    EXPECT_EQ(texts.count(noStrategy), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>F</b>")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Clarity \u00b7 Not assessable \u00b7 Evidence confidence: high")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Evidence (0)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Coverage & limitations")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Rubric: r1")));
    EXPECT_FALSE(texts.filter(QStringLiteral("model requests")).size());

    // Running → ready: a new load for the new key and one read mark.
    ReviewState ready = running;
    ready.state = QStringLiteral("ready");
    source.set({ready});
    // Moving from running to ready changes the key from "running-2" to "ready-2", which triggers
    // one new load. Ready marks the review read.
    EXPECT_EQ(source.loads.size(), 2);
    EXPECT_EQ(source.reads.size(), 1);
    // The same state again changes nothing.
    source.set({ready});
    EXPECT_EQ(source.loads.size(), 2);
    EXPECT_EQ(source.reads.size(), 1);
}

// A new key cancels the load in flight; closing the view cancels the last one.
TEST(SessionReviewView, ANewKeyCancelsTheRunningLoad)
{
    FakeReviewSource source;
    source.states = QList<ReviewState> {state(QStringLiteral("running"), 1)};
    auto view = std::make_unique<SessionReviewView>(session, std::nullopt, &source);
    view->show();
    ASSERT_EQ(source.loadTokens.size(), 1);
    EXPECT_FALSE(source.loadTokens.at(0).isCancelled());

    // Raising the completed count from 1 to 2 changes the key, so the first load's token is
    // cancelled and a second load starts.
    source.set({state(QStringLiteral("running"), 2)});
    ASSERT_EQ(source.loadTokens.size(), 2);
    EXPECT_TRUE(source.loadTokens.at(0).isCancelled());
    EXPECT_FALSE(source.loadTokens.at(1).isCancelled());

    // Destroying the view cancels the token of the load still in flight.
    view.reset();
    EXPECT_TRUE(source.loadTokens.at(1).isCancelled());
}

TEST(SessionReviewView, FailedOffersRetryBehindConfirmation)
{
    FakeReviewSource source;
    source.states = QList<ReviewState>{state(QStringLiteral("failed"))};
    SessionReviewView view(session, std::nullopt, &source);
    view.show();
    EXPECT_TRUE(view.shownTexts().contains(
        QStringLiteral("The review stopped (unknown). Completed sections are preserved.")));
    ASSERT_NE(view.retryButton(), nullptr);
    EXPECT_EQ(view.retryButton()->text(), QStringLiteral("Retry remaining review\u2026"));

    view.retryButton()->click();
    // The retry is not sent until the dialog is confirmed; Cancel sends nothing.
    ASSERT_NE(view.confirmation(), nullptr);
    EXPECT_EQ(view.confirmation()->windowTitle(), QStringLiteral("Retry the remaining review?"));
    EXPECT_EQ(view.confirmation()->informativeText(),
        QStringLiteral("If the earlier request's outcome is unknown, retrying may incur additional model usage."));
    view.confirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_TRUE(source.retries.isEmpty());

    // Runs any pending deferred deletions before the retry button is clicked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view.retryButton()->click();
    ASSERT_NE(view.confirmation(), nullptr);
    QAbstractButton *retry = nullptr;
    // The Retry button is found by its text rather than by a standard button role.
    for (QAbstractButton *button : view.confirmation()->buttons()) {
        if (button->text() == u"Retry")
            retry = button;
    }
    ASSERT_NE(retry, nullptr);
    retry->click();
    EXPECT_EQ(source.retries, QList<QUuid>{session});
}

TEST(SessionReviewView, LocalReportMarksReadOnAppearance)
{
    FakeReviewSource source;
    ReviewState local = state(QStringLiteral("local"));
    SessionReview report;
    ReviewRequestMetrics metrics;
    metrics.quick_waits.count = 12;
    metrics.quick_waits.p50Ms = 850;
    report.request_metrics = metrics;
    local.result = report;
    source.states = QList<ReviewState>{local};
    SessionReviewView view(session, std::nullopt, &source);
    // Building the view does not mark the review read; showing it does.
    EXPECT_TRUE(source.reads.isEmpty());
    view.show();
    EXPECT_EQ(source.reads, QList<QUuid>{session});
    const QStringList texts = view.shownTexts();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Local statistics only. AI scoring is not enabled; detailed evidence has not been uploaded.")));
    // The local placeholder appears twice among the shown texts.
    EXPECT_EQ(texts.count(QStringLiteral("AI review has not run.")), 2);
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Quick prompt wait \u00b7 12 samples \u00b7 P50 0.85s \u00b7 P95 Insufficient samples")));
}

} // namespace session_review_view_test
