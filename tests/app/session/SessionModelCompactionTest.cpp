/*
 * Tests the session model's background history compaction. It should send one summary request at a
 * time and report a commit or a failure through its context status and diagnostics. It should keep
 * every original event, and ignore a late reply or a history that is small or paused. The fixture
 * starts a signed-in live session and fills its context store past the forced-compaction size. It
 * then builds a reply quoting each event of the batch the store would cut next. The fake model
 * service answers the history_extracts route, so tests can delay replies and count payloads. Call
 * fill before validDraft, because the draft reads the batch of the filled store.
 */
#include "SessionHarness.h"

#include "support/FakeModelService.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>

using namespace brivane;
using namespace brivane::test;

namespace session_model_compaction_test {

// Status shown while a compaction request is in flight; tests compare against it to tell whether a
// run started or has finished.
const QString organizing = u"Organizing older history in background · captions continue"_qs;
// The SCREEN-ONLY marker lets a test search the serialized payload and prove screen evidence was
// left out.
const QString screenText = u"SCREEN-ONLY def shard(users): return hash(user) % 8"_qs;

class SessionCompaction : public SessionHarness
{
protected:
    // Signs in with a stored credential and waits for the account. Then it applies the
    // screen-capture switch before startLive, so the session starts with capture already on or
    // off. Returns the harness-owned model by reference.
    SessionModel &live(bool screenCapture = true)
    {
        storeCredential(credentialFor(alice));
        inputOperations = QList<LiveInputLoop::Operation> {};
        SessionModel &m = makeModel();
        settleAccount();
        Settings settings = m.settings();
        settings.setScreenCaptureEnabled(screenCapture);
        m.setSettings(settings);
        run(m.startLive(false));
        return m;
    }

    // A conversation past the forced-compaction size, with one screen reading in it.
    static void fill(SessionModel &m)
    {
        // Mutable access lets the test write events straight into the store instead of going
        // through capture.
        SessionContextStore &context = SessionModelProbe::mutableContext(m);
        // Long plain turns without numbers or constraint words: a summary keeps only their
        // quotes, so it comes out much shorter than the turns.
        const QString answer
            = u"The reviewers read the change and talk about the design with the author of the patch. "_qs.repeated(16);
        // The screen event has time 1, before every speech event, which start at time 2.
        context.upsert(ContextEvent {u"screen:1"_qs, ContextEvent::Kind::screen, 1, screenText, true});
        // Keeps adding turns while the estimate is under 24500 tokens or no batch is ready. It
        // stops once both hold, and the 2000-turn bound ends the loop if the store never yields a
        // batch.
        for (int i = 0; i < 2000 && (context.estimatedRawTokens() < 24500 || !context.batch(true)); ++i) {
            // Ids run speech:0, speech:1, and so on; odd turns are the candidate, even turns the
            // interviewer, with times 2, 3, 4 and on.
            context.upsert(ContextEvent {QStringLiteral("speech:%1").arg(i),
                i % 2 ? ContextEvent::Kind::candidate : ContextEvent::Kind::interviewer, 2.0 + i,
                answer, true});
        }
    }

    // A reply that quotes every event of the batch the session is about to cut.
    static QJsonObject validDraft(const SessionModel &m, bool screenCapture)
    {
        const SessionContextStore &live = SessionModelProbe::context(m);
        // Without screen capture the draft is built from the store stripped of screen evidence, so
        // its quotes match the events that request would carry.
        const SessionContextStore source = screenCapture ? live : live.withoutScreenEvidence();
        const auto batch = source.batch(true);
        SummaryDraft draft;
        // With no batch to cut there is nothing to quote, so an empty object comes back.
        if (!batch)
            return {};
        for (const ContextEvent &event : batch->events)
            draft.entries.append(SummaryQuote {event.id, {event.text.left(6)}});
        return draft.toJson();
    }

    FakeModelService service {server};
};

TEST_F(SessionCompaction, ACommittedSummaryIsReportedAndOnlyOneRunsAtATime)
{
    SessionModel &m = live();
    fill(m);
    const qsizetype events = SessionModelProbe::context(m).events().size();
    // Built after fill so the quotes match the batch the scheduled run will cut.
    FakeHttpReply slow = FakeModelService::answer(validDraft(m, true));
    // The 200 ms delay keeps the first run in flight while the second scheduleCompaction call is
    // made.
    slow.delay = std::chrono::milliseconds(200);
    service.enqueue(u"history_extracts"_qs, slow);

    SessionModelProbe::scheduleCompaction(m, u"token"_qs);
    EXPECT_EQ(m.contextStatus(), organizing);
    // A second call during the run must start nothing; the payload count of 1 below proves it.
    SessionModelProbe::scheduleCompaction(m, u"token"_qs);
    ASSERT_TRUE(waitUntil([&] { return m.contextStatus() != organizing; }));
    EXPECT_EQ(service.payloads(u"history_extracts"_qs).size(), 1);
    const SessionContextStore &context = SessionModelProbe::context(m);
    ASSERT_EQ(context.memories().size(), 1) << m.contextStatus().toStdString();
    // One committed memory gives the count 1 in the status.
    EXPECT_EQ(m.contextStatus(), u"1 verified history summaries · original history preserved"_qs);
    EXPECT_TRUE(m.diagnostics().last().contains(u"Context summary committed · "_qs));
    // The first commit is reported as version 1.
    EXPECT_TRUE(m.diagnostics().last().endsWith(u" sources · version 1"_qs)) << m.diagnostics().last().toStdString();
    // The original evidence stays.
    EXPECT_EQ(context.events().size(), events);
}

TEST_F(SessionCompaction, WithoutScreenCaptureNoScreenEvidenceIsSentAndAFailureIsReported)
{
    SessionModel &m = live(false);
    fill(m);
    service.enqueue(u"history_extracts"_qs, FakeHttpReply::json(500, QJsonObject {{"error", "boom"}}));
    SessionModelProbe::scheduleCompaction(m, u"token"_qs);
    EXPECT_EQ(m.contextStatus(), organizing);
    ASSERT_TRUE(waitUntil([&] {
        return m.contextStatus() == u"Summary unavailable · using original evidence and bounded retrieval"_qs;
    }));
    ASSERT_EQ(service.payloads(u"history_extracts"_qs).size(), 1);
    // Serializes the single payload so the marker strings can be searched across every field.
    const QString sent = QString::fromUtf8(QJsonDocument(service.payloads(u"history_extracts"_qs).first()).toJson());
    EXPECT_FALSE(sent.contains(u"SCREEN-ONLY"_qs));
    // The speech turns were still sent, so the request carried history and only the screen event
    // was dropped.
    EXPECT_TRUE(sent.contains(u"reviewers read the change"_qs));
    EXPECT_TRUE(
        m.diagnostics().last().endsWith(u"Context compaction failed validation or request · original evidence preserved"_qs));
    EXPECT_TRUE(m.errorMessage().isEmpty());
    EXPECT_TRUE(SessionModelProbe::context(m).memories().isEmpty());
}

TEST_F(SessionCompaction, ALateSummaryChangesNothingAfterTheSessionEnded)
{
    SessionModel &m = live();
    fill(m);
    FakeHttpReply slow = FakeModelService::answer(validDraft(m, true));
    // The 300 ms delay puts the reply after endSession but inside the 500 ms of event processing
    // below.
    slow.delay = std::chrono::milliseconds(300);
    service.enqueue(u"history_extracts"_qs, slow);
    SessionModelProbe::scheduleCompaction(m, u"token"_qs);
    ASSERT_EQ(m.contextStatus(), organizing);
    // Waits until the request has reached the service, so the session ends with it in flight.
    ASSERT_TRUE(waitUntil([&] { return service.payloads(u"history_extracts"_qs).size() == 1; }));
    run(m.endSession());
    const QString ended = m.contextStatus();
    // 500 ms is longer than the 300 ms delay, so the reply is delivered before the checks.
    processEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(m.contextStatus(), ended);
    EXPECT_TRUE(SessionModelProbe::context(m).memories().isEmpty());
}

TEST_F(SessionCompaction, NothingIsCompactedWhilePausedInTheDemoOrForASmallHistory)
{
    SessionModel &m = live();
    // Far below every trigger: no batch, no request, no status.
    SessionModelProbe::mutableContext(m).upsert(
        ContextEvent {u"speech:1"_qs, ContextEvent::Kind::interviewer, 1, u"Tell me about yourself."_qs, true});
    // One short turn is far below every trigger, so the status stays at its start text.
    SessionModelProbe::scheduleCompaction(m, u"token"_qs);
    EXPECT_EQ(m.contextStatus(), u"Original history · no summaries yet"_qs);

    fill(m);
    // Paused after filling, so the history is large enough and only the pause can block the run.
    run(m.togglePause());
    ASSERT_TRUE(m.paused());
    const QString paused = m.contextStatus();
    SessionModelProbe::scheduleCompaction(m, u"token"_qs);
    EXPECT_EQ(m.contextStatus(), paused);
    // Gives any queued request time to go out before checking that none was sent.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(service.payloads(u"history_extracts"_qs).isEmpty());
}

} // namespace session_model_compaction_test
