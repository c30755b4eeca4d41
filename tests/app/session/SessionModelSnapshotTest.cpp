/*
 * Tests the insight snapshot that a SessionModel builds for the insight service, and
 * requestInsight, which uses it. Helpers feed transcript segments and routed interpretations into
 * the model, and the snapshot is gathered through SessionModelProbe. The question's policy from
 * PreparationSelector decides whether the shared knowledge service is searched. The screen image
 * goes out only when settings and the screen text allow it. A snapshot whose session was paused,
 * ended or moved to a new question fails as cancelled without a lookup. Fake shared-knowledge and
 * insight services on the harness server record every request for the checks.
 */
#include "SessionHarness.h"

#include "app/insights/InsightCoordinator.h"
#include "core/policy/PreparationSelector.h"

#include "core/async/PromptWorkers.h"

#include "support/FakeInsightService.h"
#include "support/FakeSharedKnowledgeService.h"
#include "support/HeldThreadPool.h"
#include "support/QtPrinters.h"

#include <QJsonArray>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace session_model_snapshot_test {

// value() requires the JSON to parse; only the question, its type and its relation vary between
// calls.
Interpretation routed(const QString &question, const QString &type, const QString &relation = u"new"_qs)
{
    const QJsonObject json {{"action", "answer"}, {"question", question}, {"reason", "complete"},
        {"invalidates_previous", false}, {"question_relation", relation}, {"needs_deep", false},
        {"needs_web", false}, {"public_search_intent", QJsonValue::Null}, {"question_type", type},
        {"answer_stage", "initial"}, {"deep_need", "none"}, {"external_evidence_need", "none"}};
    return Interpretation::fromJson(json).value();
}

const QString designQuestion = u"How would you design the code review queue for a large team?"_qs;

class SessionSnapshot : public SessionHarness
{
protected:
    // A signed-in live session with insights on demand and Debug on.
    SessionModel &live()
    {
        storeCredential(credentialFor(alice));
        inputOperations = QList<LiveInputLoop::Operation> {};
        SessionModel &m = makeModel();
        settleAccount();
        m.setDebugEnabled(true);
        Settings settings = m.settings();
        settings.setInsightMode(InsightMode::onDemand);
        m.setSettings(settings);
        run(m.startLive(false));
        return m;
    }

    // Segment n gets the id "seg-n", which the snapshot later reports as its last included
    // transcript event.
    void say(SessionModel &m, int n, Speaker speaker, const QString &text)
    {
        SessionModelProbe::receive(m, Transcript {QStringLiteral("seg-%1").arg(n), speaker, text, true, double(n)});
    }

    // Passes the gate's current revision, so the observation counts as part of the live context
    // rather than a stale one.
    void observe(SessionModel &m, const Interpretation &interpretation)
    {
        m.insights().observe(interpretation, m.settings(), sharedAccount->sharedCredential(), false,
            SessionModelProbe::gate(m).revision());
    }

    // Runs the probe's coroutine to completion; a cancelled snapshot comes back as an AppError.
    std::expected<QJsonObject, AppError> snapshot(SessionModel &m)
    {
        return run(SessionModelProbe::insightSnapshot(m));
    }

    // The newest record with that title.
    static std::optional<DebugTraceEntry> traced(const SessionModel &m, const QString &title)
    {
        std::optional<DebugTraceEntry> found;
        for (const DebugTraceEntry &e : m.debugTrace().entries()) {
            if (e.title == title)
                found = e;
        }
        return found;
    }

    FakeSharedKnowledgeService shared {server};
    FakeInsightService insightService {server};
};

TEST_F(SessionSnapshot, WithoutAQuestionTheStrategysPolicyAndNoTranscriptAreSent)
{
    SessionModel &m = live();
    // 75 seconds elapsed should come back unchanged as sessionTime.
    m.setElapsed(75);
    const auto map = snapshot(m);
    ASSERT_TRUE(map) << map.error().description().toStdString();
    const SessionGate &gate = SessionModelProbe::gate(m);
    EXPECT_EQ((*map)[u"sessionEpoch"_qs].toString(), uuidUpper(gate.epoch()));
    EXPECT_EQ((*map)[u"contextRevision"_qs].toInteger(), gate.revision());
    EXPECT_EQ((*map)[u"questionID"_qs].toString(), uuidUpper(m.insights().tracker().id()));
    // With no question observed yet, the question revision stays 0 and the question text is empty.
    EXPECT_EQ((*map)[u"questionRevision"_qs].toInteger(), 0);
    EXPECT_TRUE((*map)[u"lastIncludedTranscriptEventID"_qs].isNull());
    EXPECT_EQ((*map)[u"displayedQuickPromptIDs"_qs].toArray(), QJsonArray());
    EXPECT_EQ((*map)[u"question"_qs].toString(), u""_qs);
    EXPECT_EQ((*map)[u"language"_qs].toString(), m.settings().language);
    EXPECT_EQ((*map)[u"sessionTime"_qs].toDouble(), 75);
    // With no question, the empty third argument matches what the model must choose itself.
    const QuestionPolicy expected
        = PreparationSelector::select(m.conversationSettings(), m.conversationKnowledge(), {}).policy;
    EXPECT_EQ((*map)[u"policy"_qs].toObject(), expected.toJson());
    EXPECT_FALSE(map->contains(u"screenImage"_qs));
    // Pins the key count, so a field added to or dropped from the snapshot fails here.
    EXPECT_EQ(map->size(), 11);
    const auto record = traced(m, u"Insights knowledge"_qs);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, u"Policy: "_qs + rawValue(expected.type));
}

TEST_F(SessionSnapshot, TheQuestionsPolicyDecidesTheSharedLookup)
{
    // One shared hit out of a total of 3; its excerpt text is what the context must contain.
    shared.setReply(SharedSearchResponse({FakeSharedKnowledgeService::hit(1)}, 3));
    SessionModel &m = live();
    say(m, 1, Speaker::interviewer, designQuestion);
    say(m, 2, Speaker::candidate, u"I would start from the reviewers' load and the merge latency."_qs);

    // A design question may draw on shared articles.
    observe(m, routed(designQuestion, u"system_design"_qs));
    auto map = snapshot(m);
    ASSERT_TRUE(map) << map.error().description().toStdString();
    EXPECT_EQ(shared.searches().size(), 1);
    EXPECT_EQ((*map)[u"policy"_qs][u"type"_qs].toString(), u"system_design"_qs);
    EXPECT_EQ((*map)[u"question"_qs].toString(), designQuestion);
    // seg-2 was the last segment said, so the snapshot includes the whole exchange.
    EXPECT_EQ((*map)[u"lastIncludedTranscriptEventID"_qs].toString(), u"seg-2"_qs);
    const QString context = (*map)[u"context"_qs].toString();
    EXPECT_TRUE(context.contains(u"Excerpt 1"_qs));
    EXPECT_TRUE(context.contains(u"merge latency"_qs));
    EXPECT_EQ(traced(m, u"Insights knowledge"_qs)->status, u"Policy: system_design"_qs);

    // A motivation question that needs nothing outside asks for nothing.
    observe(m, routed(u"Why do you want to work here?"_qs, u"motivation"_qs));
    map = snapshot(m);
    ASSERT_TRUE(map);
    // Still 1: the motivation policy made no second search.
    EXPECT_EQ(shared.searches().size(), 1);
    EXPECT_FALSE((*map)[u"context"_qs].toString().contains(u"Excerpt 1"_qs));
    const auto record = traced(m, u"Insights knowledge"_qs);
    EXPECT_EQ(record->status, u"Policy: motivation"_qs);
    EXPECT_TRUE(record->detail.endsWith(u"\nPublic retrieval skipped for motivation"_qs)) << record->detail.toStdString();
}

TEST_F(SessionSnapshot, TheScreenPictureGoesOnlyWhenAllowedAndRelevant)
{
    SessionModel &m = live();
    observe(m, routed(designQuestion, u"design_review"_qs));
    const ScreenImage image(QByteArray("\xff\xd8 jpeg"), 640, 400, u"diagram"_qs);
    // Set once for all cases; each case changes only the setting and the screen text.
    SessionModelProbe::setLatestScreenImage(m, image);
    struct Case {
        const char *name;
        QString screen;
        bool images;
        bool sent;
    };
    for (const Case &c : {Case {"relevant", u"Code review queue: reviewers, team load"_qs, true, true},
             Case {"images off", u"Code review queue: reviewers, team load"_qs, false, false},
             Case {"unrelated screen", u"Weather today: sunny"_qs, true, false}}) {
        SCOPED_TRACE(c.name);
        Settings settings = m.settings();
        settings.setScreenImages(c.images);
        m.setSettings(settings);
        m.setLatestScreen(c.screen);
        const auto map = snapshot(m);
        ASSERT_TRUE(map) << map.error().description().toStdString();
        EXPECT_EQ(map->contains(u"screenImage"_qs), c.sent);
        if (c.sent) {
            EXPECT_EQ((*map)[u"screenImage"_qs].toObject(), image.object());
        }
    }
}

TEST_F(SessionSnapshot, ASessionThatStoppedOrMovedOnGivesNoSnapshot)
{
    SessionModel &m = live();
    observe(m, routed(designQuestion, u"system_design"_qs));

    // A new question while the lookup runs.
    shared.setDelay(300ms);
    const qsizetype looked = shared.searches().size();
    auto gathering = SessionModelProbe::insightSnapshot(m);
    // Waits until the search has begun, so the new question lands in the middle of the lookup.
    ASSERT_TRUE(waitUntil([&] { return shared.searches().size() > looked; }));
    observe(m, routed(u"Tell me about your last project."_qs, u"project"_qs));
    const auto moved = run(std::move(gathering));
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().description(), u"Cancelled."_qs);

    // Paused: fails at once, without a lookup.
    run(m.togglePause());
    // Counted after the pause, so any search by the paused snapshot would show as an increase.
    const qsizetype searches = shared.searches().size();
    const auto paused = snapshot(m);
    ASSERT_FALSE(paused);
    EXPECT_EQ(paused.error().description(), u"Cancelled."_qs);
    processEventsFor(50ms);
    EXPECT_EQ(shared.searches().size(), searches);
}

// The material is chosen on a worker before the lookup; a session that moved on meanwhile
// looks nothing up.
TEST_F(SessionSnapshot, ASessionThatMovesOnWhileItsMaterialIsChosenLooksNothingUp)
{
    struct Case {
        const char *name;
        std::function<void(SessionModel &)> moveOn;
    };
    const QList<Case> cases {
        {"a new question",
            [this](SessionModel &m) { observe(m, routed(u"Tell me about your last project."_qs, u"project"_qs)); }},
        {"paused", [this](SessionModel &m) { run(m.togglePause()); }},
        {"ended", [this](SessionModel &m) { run(m.endSession()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionModel &m = live();
        observe(m, routed(designQuestion, u"system_design"_qs));
        const qsizetype searches = shared.searches().size();
        // Holding the worker pool stops the material from being chosen until release. That gives
        // moveOn a window while the snapshot waits on the worker.
        HeldThreadPool held(PromptWorkers::pool());
        ASSERT_TRUE(held.holding());
        auto gathering = SessionModelProbe::insightSnapshot(m);
        c.moveOn(m);
        // Released only after the session has moved on, so the worker sees the changed session and
        // must not search.
        held.release();
        const auto moved = run(std::move(gathering));
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().description(), u"Cancelled."_qs);
        processEventsFor(50ms);
        EXPECT_EQ(shared.searches().size(), searches);
        model.reset();
    }
}

TEST_F(SessionSnapshot, RequestInsightRoutesTheLatestExchangeWhenNoQuestionIsFollowed)
{
    SessionModel &m = live();
    // A failing route reply still lets the run end; the test inspects only what was sent.
    insightService.enqueueRouting(FakeHttpReply::json(500, QJsonObject {{"error", "busy"}}));
    for (int n = 1; n <= 10; ++n)
        say(m, n, n % 2 ? Speaker::interviewer : Speaker::candidate, QStringLiteral("Line number %1 of the talk").arg(n));
    m.setLatestScreen(u"Board: queue diagram"_qs);

    m.requestInsight();
    ASSERT_TRUE(waitUntil([&] { return !insightService.requestsTo(u"route"_qs).isEmpty(); }, 5s));
    const QString context = insightService.requestsTo(u"route"_qs).first().jsonBody()[u"context"_qs].toString();
    QStringList expected;
    // Of ten lines only 3 to 10 are sent: n = 1 and 2 fall outside. Odd n were said by the
    // interviewer, even n by "You".
    for (int n = 3; n <= 10; ++n)
        expected.append((n % 2 ? u"Interviewer: "_qs : u"You: "_qs) + QStringLiteral("Line number %1 of the talk").arg(n));
    EXPECT_EQ(context, expected.join(u'\n') + u"\nScreen: Board: queue diagram"_qs);
    // Lets the failed run finish before the fixture is torn down.
    ASSERT_TRUE(waitUntil([&] { return !m.insights().running(); }, 10s));
}

TEST_F(SessionSnapshot, RequestInsightForTheFollowedQuestionSendsTheSessionsSnapshot)
{
    SessionModel &m = live();
    // The streamed answer yields a single entry titled "Review queue", checked at the end.
    insightService.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        return FakeInsightService::answer(r, {u"Queue"_qs},
            QJsonObject {{"title", "Review queue"}, {"body", "Balance reviewers by load."}, {"bullets", QJsonArray {}}});
    });
    say(m, 1, Speaker::interviewer, designQuestion);
    observe(m, routed(designQuestion, u"system_design"_qs));

    // Ignored outside a running live session.
    run(m.togglePause());
    m.requestInsight();
    EXPECT_FALSE(m.insights().running());
    run(m.togglePause());
    ASSERT_FALSE(m.paused());

    m.requestInsight();
    ASSERT_TRUE(m.insights().running());
    ASSERT_TRUE(waitUntil([&] { return !m.insights().running(); }, 10s));
    // A followed question skips routing and streams the snapshot straight away.
    EXPECT_TRUE(insightService.requestsTo(u"route"_qs).isEmpty());
    const QList<RecordedRequest> streams = insightService.requestsTo(u"insights"_qs);
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject sent = streams.first().jsonBody()[u"snapshot"_qs].toObject();
    EXPECT_EQ(sent[u"sessionEpoch"_qs].toString(), uuidUpper(SessionModelProbe::gate(m).epoch()));
    EXPECT_EQ(sent[u"question"_qs].toString(), designQuestion);
    EXPECT_EQ(sent[u"policy"_qs][u"type"_qs].toString(), u"system_design"_qs);
    // The said question contains "code review queue" in lower case, so the transcript reached the
    // context.
    EXPECT_TRUE(sent[u"context"_qs].toString().contains(u"code review queue"_qs));
    ASSERT_EQ(m.insights().entries().size(), 1);
    EXPECT_EQ(m.insights().entries().first().title, u"Review queue"_qs);
}

} // namespace session_model_snapshot_test
