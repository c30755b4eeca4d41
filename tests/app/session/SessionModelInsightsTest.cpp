/*
 * Checks how SessionModel drives insight runs through its coordinator. A python-check run goes to
 * the fake service and comes back as a displayed card, a recorder run, a journal event, a
 * conversation context event and part of the exported analysis. Runs are refused outside a
 * running, live, non-demo session, and they are ended by turning insights off or by the watchdog
 * on the manual clock. Other tests cover recovery of an unfinished journal run at sign-in,
 * forwarding of traces to the debug trace and tearing the model down mid-run. The fixture helpers
 * script the python stream to answer or hang, and write journal files directly.
 */
#include "SessionHarness.h"

#include "app/insights/InsightCoordinator.h"
#include "core/insights/PythonExecution.h"
#include "core/modelservice/ContextTokens.h"

#include "support/FakeInsightService.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace session_model_insights_test {

// Shared by every test; executionFor derives its answer from this same request, so the card and
// run always match what was sent.
const PythonRequest sumRequest = PythonRequest::make(u"print(1 + 2)\n"_qs, u"prints 3"_qs);

QJsonObject executionFor(const PythonRequest &request)
{
    // Builds the JSON of a verified run: the request code with its digest and checks, a "complete"
    // state, and one completed tool call whose output is "3\n".
    return PythonExecution {u"python"_qs, request.code, ContextTokens::digest(QStringView(request.code)),
        request.checks, u"complete"_qs, u"Ran the snippet once."_qs,
        {PythonToolCall {u"call-1"_qs, u"completed"_qs, request.code, u"3\n"_qs, true, false}}}
        .toJson();
}

class SessionModelInsights : public SessionHarness
{
protected:
    // A signed-in, journaled session that is running, with insights on demand.
    SessionModel &liveSession()
    {
        SessionModel &m = signedInWithJournal();
        Settings settings = m.settings();
        settings.setInsightMode(InsightMode::onDemand);
        m.setSettings(settings);
        m.setActive(true);
        return m;
    }

    // The python stream answers with a verified run of the request.
    void answerPython()
    {
        // Besides the execution, the answer carries the title "Sum checked", which the card and
        // journal assertions expect.
        service.onStream(u"python"_qs, [](const RecordedRequest &r) {
            return FakeInsightService::answer(
                r, {}, QJsonObject {{u"python"_qs, executionFor(sumRequest)}, {u"title"_qs, u"Sum checked"_qs}});
        });
    }

    // The python stream accepts the run and then says nothing more for ten minutes.
    void hangPython()
    {
        service.onStream(u"python"_qs, [](const RecordedRequest &r) {
            // After the first line the stream stays silent for 600 seconds, so only cancellation
            // or the watchdog can end the run.
            return FakeHttpReply::stream(FakeInsightService::answerLines(r, {u"Thinking"_qs}, {}), 600s);
        });
    }

    // Marked nodiscard so callers wrap it in ASSERT_TRUE; it waits up to ten seconds of real time
    // for the coordinator to stop running.
    [[nodiscard]] bool idle(SessionModel &m)
    {
        return waitUntil([&m] { return !m.insights().running(); }, 10s);
    }

    // Writes a journal for the given owner and conversation that holds a single run (question "Q",
    // 2.5 s elapsed) and no cards, as an unfinished run left by an earlier session.
    void saveUnfinished(const QUuid &owner, const QUuid &conversation)
    {
        QHash<QUuid, qint64> generations;
        InsightRun run = InsightRun::make(newUuid(), newUuid(), 0, u"Q"_qs, false);
        run.elapsedMs = 2500;
        // An ASSERT inside a void helper only leaves the helper, so the calling test continues
        // even if the save fails.
        ASSERT_TRUE(InsightJournal::saveNow(
            applicationDataRoot(), generations, SessionAnalysis::make({}, {run}), owner, conversation, 1));
    }

    void signInSession(const QUuid &user)
    {
        // Only alice and bob are mapped; any other id signs in with bob's credentials.
        const QString email = user == alice ? u"alice@example.com"_qs : u"bob@example.com"_qs;
        const QString password = user == alice ? u"alice-pass"_qs : u"bob-pass"_qs;
        run(sharedAccount->signIn(email, password));
        // On failure, the account's message is printed so the reason for the refused sign-in is
        // visible.
        ASSERT_TRUE(sharedAccount->user().has_value()) << sharedAccount->message().toStdString();
        settleAccount();
    }

    FakeInsightService service {server};
};

TEST_F(SessionModelInsights, APythonRunReachesTheSessionItsJournalContextAndExport)
{
    SessionModel &m = liveSession();
    EXPECT_EQ(m.insights().status(), u"Ready when you need a deeper look."_qs);
    EXPECT_FALSE(m.insights().running());
    answerPython();
    int changes = 0;
    // Counts insightsChanged emissions so the test can tell notifications at the start from those
    // at the finish.
    QObject::connect(&m, &SessionModel::insightsChanged, &m, [&changes] { ++changes; });
    // Elapsed time 42 must reappear as the snapshot's sessionTime and as the card's time.
    m.setElapsed(42);

    m.requestPythonTests(sumRequest.code, sumRequest.checks, u"Sum two numbers"_qs);
    ASSERT_TRUE(m.insights().running());
    const int onStart = changes;
    EXPECT_GE(onStart, 2); // running and the draft at least
    ASSERT_TRUE(idle(m));
    EXPECT_GT(changes, onStart); // the card and the status too

    // The run went to the session's service address with the session's settings.
    const QList<RecordedRequest> sent = service.requestsTo(u"python"_qs);
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = sent.first().jsonBody();
    EXPECT_EQ(body[u"python"_qs].toObject(), sumRequest.toJson());
    EXPECT_EQ(body[u"snapshot"_qs][u"sessionTime"_qs].toDouble(), 42);
    EXPECT_EQ(body[u"snapshot"_qs][u"language"_qs].toString(), m.settings().language);
    // The snapshot's sessionEpoch is the coordinator's session id in upper-case form.
    EXPECT_EQ(body[u"snapshot"_qs][u"sessionEpoch"_qs].toString(), uuidUpper(m.insights().sessionID()));

    ASSERT_EQ(m.insights().entries().size(), 1);
    const InsightEntry card = m.insights().entries().first();
    EXPECT_EQ(card.title, u"Sum checked"_qs);
    EXPECT_EQ(card.time, 42);
    ASSERT_EQ(m.insights().recorder().runs().size(), 1);
    const InsightRun insightRun = m.insights().recorder().runs().first();
    EXPECT_EQ(insightRun.outcome, InsightOutcome::displayed);
    EXPECT_EQ(insightRun.question, u"Sum two numbers"_qs);

    // The displayed card is journaled and becomes an AI turn of the conversation.
    const QList<ReviewEvent> events = journalEvents();
    const auto journaled = std::find_if(
        events.cbegin(), events.cend(), [](const ReviewEvent &event) { return event.kind == u"insight"_qs; });
    ASSERT_NE(journaled, events.cend());
    EXPECT_EQ(journaled->title, u"Sum checked"_qs);
    const QList<ContextEvent> &context = SessionModelProbe::context(m).events();
    ASSERT_EQ(context.size(), 1);
    // The context event is keyed by the card: "insight:" followed by the card id in upper case.
    EXPECT_EQ(context.first().id, u"insight:"_qs + uuidUpper(card.id));

    // The export carries the analysis of the session's cards and runs.
    const QString path = TemporaryHome::home() + u"/interview-session.json"_qs;
    run(m.exportSession(path));
    ASSERT_EQ(m.errorMessage(), u""_qs);
    const QJsonObject document = QJsonDocument::fromJson(fileBytes(path)).object();
    const QJsonObject analysis = document[u"analysis"_qs].toObject();
    // The expected analysis is rebuilt from the same card and run, so any field the export adds,
    // drops or changes fails the whole-object comparison.
    const SessionAnalysis expected = SessionAnalysis::make({card}, {insightRun});
    EXPECT_EQ(analysis, expected.toJson());
    EXPECT_EQ(analysis[u"runs"_qs].toArray().size(), 1);
    EXPECT_EQ(analysis[u"insights"_qs][0][u"title"_qs], u"Sum checked"_qs);
    EXPECT_EQ(analysis[u"performance_report"_qs], expected.performance_report.toJson());
}

TEST_F(SessionModelInsights, PythonTestsRunOnlyInARunningLiveSession)
{
    SessionModel &m = liveSession();
    answerPython();
    struct Case {
        const char *name;
        bool active;
        bool paused;
        bool demo;
    };
    // Each case breaks one condition: no active session, paused, or demo. All three flags are set
    // in every case because the model carries its state from one case to the next.
    for (const Case &c : {Case {"no session", false, false, false}, Case {"paused", true, true, false},
             Case {"demo", true, false, true}}) {
        SCOPED_TRACE(c.name);
        m.setActive(c.active);
        m.setPaused(c.paused);
        m.setDemo(c.demo);
        m.requestPythonTests(sumRequest.code, sumRequest.checks, u"Sum two numbers"_qs);
        EXPECT_FALSE(m.insights().running());
        EXPECT_EQ(m.insights().status(), u"Ready when you need a deeper look."_qs);
        EXPECT_TRUE(m.insights().recorder().runs().isEmpty());
    }
    // Gives any request that was wrongly started time to reach the fake server before checking
    // that none did.
    processEventsFor(50ms);
    EXPECT_TRUE(service.requestsTo(u"python"_qs).isEmpty());

    // Refusals come through the coordinator's status: code that is too long starts nothing.
    m.setActive(true);
    m.setPaused(false);
    m.setDemo(false);
    // One code unit over maxCodeUnits, so the request is rejected on length alone.
    m.requestPythonTests(QString(PythonRequest::maxCodeUnits + 1, u'x'), {}, u"Q"_qs);
    EXPECT_FALSE(m.insights().running());
    EXPECT_EQ(m.insights().status(), u"Enter Python code (up to 8,000 characters)."_qs);
}

TEST_F(SessionModelInsights, SettingsAndTheSessionClockEndARunningInsight)
{
    SessionModel &m = liveSession();
    hangPython();

    // Turning insights off cancels the run.
    m.requestPythonTests(sumRequest.code, sumRequest.checks, u"Q"_qs);
    ASSERT_TRUE(m.insights().running());
    Settings off = m.settings();
    off.setInsightMode(InsightMode::off);
    m.setSettings(off);
    ASSERT_TRUE(idle(m));
    // The cancelled run is still recorded, as the last run with a cancelled outcome.
    EXPECT_EQ(m.insights().recorder().runs().last().outcome, InsightOutcome::cancelled);
    EXPECT_EQ(m.insights().status(), u"Cancelled"_qs);

    // The watchdog runs on the session's clock.
    Settings on = m.settings();
    on.setInsightMode(InsightMode::onDemand);
    m.setSettings(on);
    m.requestPythonTests(sumRequest.code, sumRequest.checks, u"Q"_qs);
    ASSERT_TRUE(m.insights().running());
    // A little real time lets the run's request and stream get going before the clock jumps.
    processEventsFor(20ms);
    // Moving the manual clock one second past watchdogLimit times the run out without any real
    // waiting.
    clock->advance(InsightCoordinator::watchdogLimit + 1s);
    ASSERT_TRUE(idle(m));
    EXPECT_EQ(m.insights().recorder().runs().last().outcome, InsightOutcome::timed_out);
}

TEST_F(SessionModelInsights, AUserChangeResetsTheInsightsAndRecoversUnfinishedRuns)
{
    // A fixed conversation id lets the recovered record be matched exactly.
    const QUuid conversation = numbered(70);
    saveUnfinished(alice, conversation);
    SessionModel &m = makeModel();
    settleAccount();
    // The guest session's id is kept so the test can check that sign-in replaces it.
    const QUuid guestSession = m.insights().sessionID();
    // Nothing is recovered while signed out, even though alice's journal is on disk.
    EXPECT_TRUE(sharedAccount->replica().interviews.isEmpty());

    signInSession(alice);
    EXPECT_NE(m.insights().sessionID(), guestSession);
    ASSERT_TRUE(waitUntil([this] { return !sharedAccount->replica().interviews.isEmpty(); }, 10s));
    const CloudInterview &record = sharedAccount->replica().interviews.first().record;
    EXPECT_EQ(record.id, conversation);
    EXPECT_EQ(record.title, u"Recovered conversation"_qs);
    ASSERT_TRUE(record.analysis.has_value());
    ASSERT_EQ(record.analysis->runs.size(), 1);
    EXPECT_EQ(record.analysis->runs.first().outcome, InsightOutcome::interrupted);
    // Waits for the journal's thread before checking that the recovered journal no longer holds
    // anything for alice.
    m.insights().journal().waitUntilIdle();
    EXPECT_TRUE(InsightJournal::recoverNow(applicationDataRoot(), alice)->isEmpty());
}

TEST_F(SessionModelInsights, TheSelfTestSessionRecoversNothing)
{
    saveUnfinished(alice, numbered(71));
    // Per the test's name this is the self-test session: a model built with its own account. Its
    // unfinished run must stay on disk and must not be uploaded.
    SessionModel &m = makeModel(false, makeAccount());
    signInSession(alice);
    // Real time for any recovery to start and finish before the negative checks.
    processEventsFor(100ms);
    m.insights().journal().waitUntilIdle();
    processEventsFor(20ms);
    EXPECT_TRUE(sharedAccount->replica().interviews.isEmpty());
    EXPECT_EQ(InsightJournal::recoverNow(applicationDataRoot(), alice)->size(), 1);
}

TEST_F(SessionModelInsights, InsightTracesReachTheDebugTraceWhileDebugIsOn)
{
    SessionModel &m = makeModel();
    // Feeds a request-phase trace with the insights workload straight into the coordinator's trace
    // input.
    const auto trace = [&m](const QUuid &id) {
        m.insights().onTrace(ModelTraceEvent {id, std::nullopt, ContextWorkload::insights, u""_qs,
            ModelTraceEvent::Phase::request, u"{\"q\":1}"_qs, std::nullopt, std::nullopt});
    };
    trace(numbered(80));
    EXPECT_TRUE(m.debugTrace().entries().isEmpty());
    m.setDebugEnabled(true);
    // Enabling debug loads the trace history asynchronously; the second trace is sent only after
    // loading ends, so that it is the only entry.
    ASSERT_TRUE(waitUntil([&m] { return !m.debugHistoryLoading(); }, 5s));
    trace(numbered(81));
    ASSERT_EQ(m.debugTrace().entries().size(), 1);
    EXPECT_EQ(m.debugTrace().entries().first().id, numbered(81));
}

TEST_F(SessionModelInsights, ReleasingTheSessionMidRunLeavesNothingBehind)
{
    SessionModel &m = liveSession();
    hangPython();
    m.requestPythonTests(sumRequest.code, sumRequest.checks, u"Q"_qs);
    ASSERT_TRUE(m.insights().running());
    processEventsFor(20ms);
    // The model is destroyed mid-run; the watchdog deadline then passes, and no callback of the
    // destroyed session may store an interview.
    model.reset();
    clock->advance(InsightCoordinator::watchdogLimit + 1s);
    processEventsFor(50ms);
    EXPECT_TRUE(sharedAccount->replica().interviews.isEmpty());
}

} // namespace session_model_insights_test
