/*
 * Drives InsightCoordinator through the phases of a run against the fake service over real HTTP:
 * routing that picks the question, optional web research before synthesis, Python execution and
 * its verification, and the cancel request that a following run waits for. Each test starts a run
 * through start or through observe plus startManual, waits until the coordinator is idle, and then
 * checks lastRun(), the cards, the statuses and the requests the server recorded. A run ends as
 * stale when the tracked question changes while it is in flight. Two helpers build the JSON bodies
 * that the fake service replies with.
 */
#include "InsightTestFixture.h"

#include "core/modelservice/ContextTokens.h"

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace insight_run_phases_test {

// Builds a Python execution record that matches the request exactly: the same code, the code's
// digest as its hash, the request's checks, a complete status and one completed call. This is the
// only shape the coordinator displays; the failing cases each alter one part of it.
QJsonObject executionFor(const PythonRequest &request)
{
    return PythonExecution {u"python"_qs, request.code, ContextTokens::digest(QStringView(request.code)), request.checks,
        u"complete"_qs, u"Ran the snippet once."_qs,
        {PythonToolCall {u"call-1"_qs, u"completed"_qs, request.code, u"3\n"_qs, true, false}}}
        .toJson();
}

// A routing reply with action answer. A question that is blank after trimming makes the
// coordinator end the run, and evidence fills external_evidence_need.
QJsonObject routed(const QString &question, const QString &evidence = u"none"_qs)
{
    return QJsonObject {
        {u"action"_qs, u"answer"_qs},
        {u"question"_qs, question},
        {u"reason"_qs, u"asked"_qs},
        {u"invalidates_previous"_qs, false},
        {u"question_relation"_qs, u"new"_qs},
        {u"question_type"_qs, u"system_design"_qs},
        {u"deep_need"_qs, u"high"_qs},
        {u"external_evidence_need"_qs, evidence},
        {u"public_search_intent"_qs, QJsonObject {{u"topics"_qs, QJsonArray {u"kafka"_qs}}, {u"focus"_qs, u"limits"_qs}}},
    };
}

// A Python answer becomes a card only if its execution record matches the request. Different code,
// a second call, or no python object at all each make the run fail with REQUEST_FAILED and show no
// card.
TEST_F(InsightFixture, PythonRunsShowOnlyAVerifiedExecution)
{
    const PythonRequest request = PythonRequest::make(u"print(1 + 2)\n"_qs, u"prints 3"_qs);
    struct Case {
        const char *name;
        std::function<QJsonObject(const QJsonObject &execution)> result;
        std::optional<const char *> reason; // none: displayed
    };
    const Case cases[] = {
        {"verified", [](const QJsonObject &e) { return QJsonObject {{u"python"_qs, e}, {u"bullets"_qs, QJsonArray {u"ok"_qs}}}; },
            std::nullopt},
        {"other code",
            [](QJsonObject e) {
                e.insert(u"code"_qs, u"import os\n"_qs);
                return QJsonObject {{u"python"_qs, e}};
            },
            "REQUEST_FAILED"},
        {"two calls",
            [](QJsonObject e) {
                QJsonArray calls = e.value(u"calls"_qs).toArray();
                calls.append(calls.first());
                e.insert(u"calls"_qs, calls);
                return QJsonObject {{u"python"_qs, e}};
            },
            "REQUEST_FAILED"},
        {"no record", [](const QJsonObject &) { return QJsonObject {{u"body"_qs, u"trust me"_qs}}; }, "REQUEST_FAILED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // c is captured by value because the handler stays installed after the loop moves on to
        // the next case. request lives for the whole test, so a reference to it is enough.
        service.onStream(u"python"_qs, [&, c](const RecordedRequest &r) {
            return FakeInsightService::answer(r, {u"ignored"_qs}, c.result(executionFor(request)));
        });
        // A new session for each case keeps entries() empty, so the size checks see only this
        // case's card.
        coordinator->reset(owner, newUuid()); // no question tracked: a Python run needs none
        drafts.clear();
        coordinator->start(settings, credential, true, std::nullopt, std::nullopt, 0, request,
            u"Sum two numbers"_qs, 75);
        ASSERT_TRUE(coordinator->running());
        ASSERT_TRUE(waitIdle());
        const InsightRun &run = lastRun();
        EXPECT_EQ(run.pythonRequested, true);
        EXPECT_EQ(run.question, u"Sum two numbers"_qs);
        // draftChanged also fires with an empty draft, so only non-empty drafts count as text
        // written by the stream.
        QStringList nonEmpty = drafts;
        nonEmpty.removeAll(QString());
        EXPECT_TRUE(nonEmpty.isEmpty()); // the python stream never fills the draft
        // A Python run builds its own snapshot and never calls the fixture's snapshot closure,
        // whose counter therefore stays at zero.
        EXPECT_EQ(snapshots, 0);
        if (!c.reason) {
            EXPECT_EQ(run.outcome, InsightOutcome::displayed);
            ASSERT_EQ(coordinator->entries().size(), 1);
            const InsightEntry &card = coordinator->entries().first();
            EXPECT_EQ(card.title, u"Python test run"_qs);
            EXPECT_EQ(card.body, u"Ran the snippet once."_qs);
            EXPECT_EQ(card.time, 75);
            ASSERT_TRUE(card.python.has_value());
            EXPECT_EQ(card.python->code, request.code);
            EXPECT_EQ(coordinator->status(), u"Python result saved for this code snapshot."_qs);
            // The snapshot in the request is built from the run itself, not from the fixture's
            // context object: the session id as the epoch, no context text, no quick prompts, and
            // the session time and question given to start.
            const QJsonObject body = service.requestsTo(u"python"_qs).last().jsonBody();
            EXPECT_EQ(body.value(u"python"_qs).toObject(), request.toJson());
            const QJsonObject snapshot = body.value(u"snapshot"_qs).toObject();
            EXPECT_EQ(snapshot.value(u"sessionEpoch"_qs).toString(), uuidUpper(coordinator->sessionID()));
            EXPECT_EQ(snapshot.value(u"context"_qs).toString(), QString());
            EXPECT_TRUE(snapshot.value(u"lastIncludedTranscriptEventID"_qs).isNull());
            EXPECT_EQ(snapshot.value(u"displayedQuickPromptIDs"_qs).toArray().size(), 0);
            EXPECT_EQ(snapshot.value(u"sessionTime"_qs).toDouble(), 75);
            EXPECT_EQ(snapshot.value(u"question"_qs).toString(), u"Sum two numbers"_qs);
        } else {
            EXPECT_EQ(run.outcome, InsightOutcome::failed);
            EXPECT_EQ(run.reason, QString::fromUtf8(*c.reason));
            EXPECT_TRUE(coordinator->entries().isEmpty());
        }
    }
}

TEST_F(InsightFixture, RoutingIdentifiesTheQuestionFirst)
{
    // A blank question from the router ends the run.
    service.enqueueRouting(FakeHttpReply::json(200, routed(u"  "_qs)));
    // While the router has not answered yet, the run carries a placeholder question, which the
    // next line checks before waiting.
    coordinator->start(settings, credential, true, std::nullopt, u"Interviewer: so…"_qs, 3, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(lastRun().question, u"Current question"_qs);
    ASSERT_TRUE(waitIdle());
    // The blank routed question ends the run with REQUEST_FAILED, while captions and quick prompts
    // go on, as the status says.
    EXPECT_EQ(lastRun().reason, u"REQUEST_FAILED"_qs);
    EXPECT_EQ(coordinator->status(), u"Insight unavailable. Captions and quick prompts continue."_qs);

    // A routed question with debug traces, then the insight.
    QJsonObject reply = routed(u"How does Kafka keep order?"_qs);
    // A _debug object in the routing reply turns into a model trace, which is expected with the
    // interpret workload, the response phase and status 200.
    reply.insert(u"_debug"_qs, QJsonObject {{u"response"_qs, QJsonObject {{u"ok"_qs, true}}}});
    service.enqueueRouting(FakeHttpReply::json(200, reply));
    service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        return FakeInsightService::answer(r, {}, QJsonObject {{u"body"_qs, u"Per partition"_qs}});
    });
    traces.clear();
    coordinator->start(settings, credential, true, std::nullopt, u"Interviewer: how does Kafka keep order?"_qs, 4,
        std::nullopt, std::nullopt, 0);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
    EXPECT_EQ(lastRun().question, u"How does Kafka keep order?"_qs);
    // The routed question becomes the tracked one, and the run takes the tracker's id.
    EXPECT_EQ(lastRun().questionID, coordinator->tracker().id());
    EXPECT_EQ(coordinator->tracker().text(), u"How does Kafka keep order?"_qs);
    EXPECT_EQ(coordinator->entries().last().title, u"Insight"_qs);
    const QJsonObject routingBody = service.requestsTo(u"route"_qs).last().jsonBody();
    // previousQuestion is still empty, because the blank first routing never set a tracked
    // question.
    EXPECT_EQ(routingBody.value(u"previousQuestion"_qs).toString(), QString());
    EXPECT_EQ(routingBody.value(u"debug"_qs).toBool(), true);
    ASSERT_FALSE(traces.isEmpty());
    EXPECT_EQ(traces.first().workload, ContextWorkload::interpret);
    EXPECT_EQ(traces.first().phase, ModelTraceEvent::Phase::response);
    EXPECT_EQ(traces.first().statusCode, 200);

    // A newer context observed while routing makes the run stale.
    service.enqueueRouting(FakeHttpReply::json(200, routed(u"Another?"_qs)).after(100ms));
    coordinator->start(settings, credential, true, std::nullopt, u"Interviewer: another?"_qs, 5, std::nullopt,
        std::nullopt, 0);
    // Waits until the routing request has reached the server, so the newer context is observed
    // mid-routing and not before the run starts.
    ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1));
    coordinator->observe(moment(u"How does Kafka keep order?"_qs, u"same"_qs), settings, credential, false, 9);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::stale);
    EXPECT_EQ(lastRun().reason, u"STALE"_qs);
}

TEST_F(InsightFixture, ResearchFailureOrSwitchOffContinuesWithoutEvidence)
{
    settings.setWebSearch(true);
    // A question with public evidence need and a search intent, with web search on, makes the run
    // research before synthesis.
    const auto askWithResearch = [&](const QString &question) {
        Interpretation interpretation = moment(question, u"new"_qs, u"system_design"_qs, u"public"_qs);
        interpretation.public_search_intent = PublicSearchIntent {{u"raft"_qs}, u"leader election"_qs, std::nullopt};
        coordinator->observe(interpretation, settings, credential, false, 0);
        startManual();
    };
    service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        return FakeInsightService::answer(r, {}, QJsonObject {{u"body"_qs, u"Answer"_qs}});
    });

    // Research that completes hands its handle on and records its usage.
    service.onStream(u"research"_qs, [](const RecordedRequest &r) {
        // The usage value given here comes back as the run's researchMs of 2500, and with it the
        // run records two phases.
        QJsonObject usage = FakeInsightService::usage(2500);
        usage.insert(u"toolCalls"_qs, 2);
        return FakeInsightService::answer(r, {u"Looking"_qs}, QJsonObject {{u"researchHandle"_qs, u"h-1"_qs}}, 5ms, usage);
    });
    askWithResearch(u"How does Raft elect a leader?"_qs);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
    EXPECT_TRUE(lastRun().searchRequested);
    EXPECT_TRUE(lastRun().searchExecuted);
    EXPECT_EQ(lastRun().researchMs, 2500);
    EXPECT_EQ(lastRun().phases->size(), 2);
    EXPECT_EQ(lastRun().usageComplete, true);
    // The research handle from the research answer is passed on in the synthesis request.
    EXPECT_EQ(service.requestsTo(u"insights"_qs).last().jsonBody().value(u"researchHandle"_qs).toString(), u"h-1"_qs);
    EXPECT_EQ(service.requestsTo(u"research"_qs).last().jsonBody().value(u"intent"_qs).toObject().value(u"focus"_qs),
        u"leader election"_qs);

    // Research that fails early: the run goes on.
    service.onStream(u"research"_qs,
        [](const RecordedRequest &) { return FakeHttpReply::json(503, QJsonObject {{u"error"_qs, u"BUSY"_qs}}); });
    statuses.clear();
    askWithResearch(u"How does Paxos differ?"_qs);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
    EXPECT_TRUE(statuses.contains(u"Continuing without verified web evidence…"_qs));
    EXPECT_FALSE(service.requestsTo(u"insights"_qs).last().jsonBody().contains(u"researchHandle"_qs));

    // Switching web search off mid-research: confirmed, the research stops and the run goes on.
    service.onStream(u"research"_qs, [](const RecordedRequest &r) {
        return FakeInsightService::answer(r, {u"a"_qs, u"b"_qs}, QJsonObject {{u"researchHandle"_qs, u"h-2"_qs}}, 300ms);
    });
    askWithResearch(u"What is a quorum?"_qs);
    const QUuid runId = lastRun().id;
    // Serves the operation registered for this run, so the PATCH that switching web search off
    // sends is confirmed.
    service.serveOperation(runId);
    // Waits for the first research chunk, so web search is switched off while research is still
    // streaming.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo(u"research"_qs).isEmpty() && coordinator->draft() == u"a"_qs; }));
    coordinator->disableWebSearch();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
    EXPECT_FALSE(service.requestsTo(u"insights"_qs).last().jsonBody().contains(u"researchHandle"_qs));
    // Exactly one PATCH reaches the run's operation, and after that synthesis goes on without a
    // handle.
    EXPECT_EQ(service.requestsTo(u"operations/"_qs + uuidUpper(runId), "PATCH").size(), 1);

    // Unconfirmed switch-off cancels the run.
    askWithResearch(u"What is a lease?"_qs);
    ASSERT_TRUE(waitUntil([&] { return coordinator->draft() == u"a"_qs; }));
    // A 500 on the operation leaves the switch-off unconfirmed, so the run is cancelled with the
    // reason Web search disabled.
    service.serveOperation(lastRun().id, 500);
    coordinator->disableWebSearch();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::cancelled);
    EXPECT_EQ(lastRun().reason, u"Web search disabled"_qs);
}

TEST_F(InsightFixture, TheNextRunWaitsForTheCancelRequest)
{
    service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        return FakeInsightService::answer(r, {u"x"_qs}, QJsonObject {{u"body"_qs, u"Answer"_qs}}, 200ms);
    });
    ask(u"First?"_qs);
    startManual();
    const QUuid first = lastRun().id;
    // The cancel PATCH for the first run is answered only after 300 ms, which holds back the
    // second run.
    service.serveOperation(first, 200, 300ms);
    ASSERT_TRUE(waitUntil([&] { return coordinator->draft() == u"x"_qs; }));
    coordinator->cancel(InsightOutcome::cancelled, u"Paused"_qs);
    startManual();
    ASSERT_TRUE(coordinator->running());
    const qsizetype registrationsBefore = service.requestsTo(u"operations"_qs).size();
    processEventsFor(150ms);
    // During the first 150 ms the second run has not registered its operation yet, because the
    // first run's cancel is still pending.
    EXPECT_EQ(service.requestsTo(u"operations"_qs).size(), registrationsBefore); // still waiting
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
    // Once the cancel is answered, the second run registers exactly once and is displayed.
    EXPECT_EQ(service.requestsTo(u"operations"_qs).size(), registrationsBefore + 1);
}

TEST_F(InsightFixture, APythonRunWhoseQuestionWasRevisedIsStale)
{
    const PythonRequest request = PythonRequest::make(u"print(1)"_qs, {});
    ask(u"Sum a list"_qs);
    service.onStream(u"python"_qs, [&](const RecordedRequest &r) {
        // At 20 ms, while the Python answer is held back until 40 ms, a follow-up revises the
        // tracked question. That makes the run stale, and no card is shown.
        QTimer::singleShot(20ms, coordinator.get(), [&] {
            coordinator->observe(moment(u"Sum a list of floats"_qs, u"follow_up"_qs), settings, credential, false, 5);
        });
        return FakeInsightService::answer(r, {}, QJsonObject {{u"python"_qs, executionFor(request)}}, 40ms);
    });
    coordinator->start(settings, credential, true, std::nullopt, std::nullopt, 0, request, std::nullopt, 3);
    EXPECT_EQ(lastRun().question, u"Sum a list"_qs); // no Python question: the tracked one
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::stale);
    EXPECT_EQ(lastRun().reason, u"STALE"_qs);
    EXPECT_TRUE(coordinator->entries().isEmpty());
}

} // namespace insight_run_phases_test
