/*
 * Tests the session model's prompt pipeline against fake model, shared-knowledge, review and
 * backend services set up by SessionHarness. Each test queues canned replies by request kind:
 * "interview_event" for routing and "interview_hint" for the answer or the combined personal turn.
 * It then starts a run with requestHint or an incoming transcript, pumps the event loop and checks
 * cards, status and error text, debug trace records and the payloads the fakes received. The fake
 * takes replies of each kind in queue order, so a case that queues more or fewer than it uses
 * feeds the next request. Tests move a manual clock through debounce delays, and SessionModelProbe
 * exposes the run, debounce and queue state. The last test checks every sent body and written file
 * with strictTextFault.
 */
#include "SessionHarness.h"

#include "core/async/PromptWorkers.h"
#include "core/knowledge/SharedQuery.h"
#include "core/modelservice/ContextTokens.h"

#include "support/FakeModelService.h"
#include "support/FakeSharedKnowledgeService.h"
#include "support/HeldThreadPool.h"
#include "support/QtPrinters.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

using namespace brivane;
using namespace brivane::test;

namespace session_model_pipeline_test {

// The trigger text of the user's own request; the tests show such a run overrides a router's wait
// or ignore and is not held back when the conversation has not changed.
const QString manualTrigger = u"User requested a prompt"_qs;

// Every decision field the pipeline reads is filled. The defaults describe a complete motivation
// question needing neither depth nor outside evidence, which the policy tests show skips the
// public lookup.
QJsonObject decisionJson(const QString &action = u"answer"_qs)
{
    return QJsonObject {{"action", action}, {"question", "Why do you want to join us?"}, {"reason", "complete"},
        {"invalidates_previous", false}, {"question_relation", "new"}, {"needs_deep", false}, {"needs_web", false},
        {"public_search_intent", QJsonValue::Null}, {"question_type", "motivation"}, {"answer_stage", "initial"},
        {"deep_need", "none"}, {"external_evidence_need", "none"}};
}

// The question type "system_design" is what lets the shared lookup run. The question text becomes
// the lookup's query after SharedQuery::keywords.
QJsonObject designDecision(const QString &action = u"answer"_qs)
{
    QJsonObject decision = decisionJson(action);
    decision["question"] = "How would you design a URL shortener for the payments team?";
    decision["question_type"] = "system_design";
    return decision;
}

// With no sources the card names "Conversation / screen" as its source. Bullets past the fourth
// are dropped, as the six-bullet test shows.
QJsonObject hintJson(const QString &title, const QJsonArray &sources = {}, const QJsonArray &bullets = {})
{
    return QJsonObject {{"should_show", true}, {"title", title}, {"bullets", bullets}, {"body", "Say why."},
        {"sources", sources}, {"sections", QJsonValue::Null}};
}

// Why a strict JSON reader would refuse the text of `json`: bytes that are not UTF-8, or
// the escape of a surrogate half that is not one of a pair (a high half escaped right
// before a low one). Empty when there is no such fault.
std::string strictTextFault(const QByteArray &json)
{
    // Stateless, so no partial sequence carries over from an earlier buffer; hasError reports any
    // invalid byte sequence in this one.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(json);
    if (utf8.hasError())
        return "not UTF-8";
    // The message quotes up to 80 characters around the faulty escape, starting 40 before it and
    // clamped at 0 so an escape near the start still gets context.
    const auto fault = [&](qsizetype at) {
        return "an unpaired escape at " + std::to_string(at) + ": "
            + text.mid(std::max<qsizetype>(0, at - 40), 80).toStdString();
    };
    std::optional<qsizetype> high; // where an escaped high half waits for its low one
    // Worked example: an escaped high D83D at 0 followed by an escaped low DE00 at 6. At 0 the
    // high is recorded and the index jumps to 6, where the low clears it with no fault. A high
    // followed by a space faults at 0.
    for (qsizetype at = 0; at < text.size(); ++at) {
        // A backslash only counts as an escape when a character follows it, so a trailing
        // backslash is read as plain text.
        const bool escape = text[at] == u'\\' && at + 1 < text.size();
        bool ok = false;
        // Only a backslash followed by 'u' parses the next four characters as hex; other escapes
        // leave ok false and unit 0, so they are neither high nor low.
        const ushort unit = escape && text[at + 1] == u'u' ? text.mid(at + 2, 4).toUShort(&ok, 16) : 0;
        const bool isHigh = ok && QChar::isHighSurrogate(unit);
        const bool isLow = ok && QChar::isLowSurrogate(unit);
        // Anything but an escaped low half after a pending high, including a plain character,
        // faults at the high's position, not at the current one.
        if (high && !isLow)
            return fault(*high);
        // A low half with no high waiting faults where the low itself stands.
        if (!high && isLow)
            return fault(at);
        // A low half consumes the pending high; only a high seen at this step stays pending for
        // the next.
        high = isHigh ? std::optional<qsizetype>(at) : std::nullopt;
        // Skipping 5 plus the loop's increment passes a whole backslash-u escape. Skipping 1
        // passes the escaped character, so an escaped backslash before a 'u' is not misread as the
        // start of a new escape.
        if (escape)
            at += ok ? 5 : 1;
    }
    // A high half still waiting at the end of the text is also a fault.
    return high ? fault(*high) : std::string();
}

// Every test gets a fresh harness with a fake model service bound to the harness server, plus
// helpers to read the debug trace and move the manual clock.
class SessionPipeline : public SessionHarness
{
protected:
    // The credential is stored before the model is made, so it starts signed in. Debug is enabled
    // before startLive, so every record of the first run reaches the trace that traced and entry
    // read. The returned model belongs to the harness; looping tests call model.reset() before the
    // next one.
    SessionModel &liveSignedIn()
    {
        storeCredential(credentialFor(alice));
        inputOperations = QList<LiveInputLoop::Operation> {};
        SessionModel &m = makeModel();
        settleAccount();
        m.setDebugEnabled(true);
        run(m.startLive(false));
        return m;
    }

    // A live session after one interviewer question; a behavioral one without the screen
    // takes the personal turn.
    SessionModel &liveAfterAQuestion(bool personal)
    {
        // Behavioral with screen capture off sends the question through the single combined
        // request instead of routing then answering, as
        // APersonalTurnAnswersInOneCallWithoutALookup shows.
        SessionModel &m = liveSignedIn();
        if (personal) {
            Settings settings = m.settings();
            settings.interviewType = u"Behavioral"_qs;
            settings.setScreenCaptureEnabled(false);
            m.setSettings(settings);
        }
        // A final interviewer line; the clock is not moved, so its automatic debounce has not
        // fired when the caller makes its own request.
        SessionModelProbe::receive(
            m, Transcript {u"seg-1"_qs, Speaker::interviewer, u"Why do you want to join us?"_qs, true, 1});
        return m;
    }

    // Matches on title and status only; the detail is ignored here and compared in full only by
    // EveryPipelineRecordCarriesItsWholeDetail.
    bool traced(const SessionModel &m, const QString &title, const QString &status) const
    {
        return entry(m, title, status).has_value();
    }

    // Returns the first entry in trace order with that title and status, or nullopt when none
    // exists.
    std::optional<DebugTraceEntry> entry(const SessionModel &m, const QString &title, const QString &status) const
    {
        for (const DebugTraceEntry &e : m.debugTrace().entries()) {
            if (e.title == title && e.status == status)
                return e;
        }
        return std::nullopt;
    }

    // Moves the manual clock in small steps, letting each woken task run.
    void advance(double seconds)
    {
        // The 1e-9 margin stops float drift from adding one step. For example, advance(1.15) takes
        // 23 steps of 0.05 even if the running sum lands just under 1.15.
        for (double passed = 0; passed < seconds - 1e-9; passed += 0.05) {
            clock->advanceSeconds(0.05);
            // One millisecond of event processing per step lets a timer due at that moment fire
            // before the clock moves on, so tasks run near their intended times.
            processEventsFor(std::chrono::milliseconds(1));
        }
    }

    // Indented JSON of a whole payload, so tests can search for text anywhere inside a request.
    static QString text(const QJsonObject &payload) { return QString::fromUtf8(QJsonDocument(payload).toJson()); }

    FakeModelService service {server};
};

// Without sign-in the model shows its sign-in text and sends nothing to the model service, while
// the live session stays active.
TEST_F(SessionPipeline, WithoutSignInNothingIsSent)
{
    // An empty operation list gives the live input loop nothing scripted to do, so only the test's
    // own calls drive the session.
    inputOperations = QList<LiveInputLoop::Operation> {};
    // No credential is stored here, unlike liveSignedIn.
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    m.requestHint(manualTrigger);
    EXPECT_EQ(m.errorMessage(), u"Sign in to brivane to enable cloud AI prompts. Captions and local OCR continue."_qs);
    EXPECT_EQ(service.responseCalls(), 0);
    EXPECT_TRUE(m.active());
}

// A manual request routes first, then generates, and the card appears even though the router said
// wait.
TEST_F(SessionPipeline, AManualRequestRoutesGeneratesAndAppendsACard)
{
    SessionModel &m = liveSignedIn();
    // The router answers wait; the second queued reply is the answer the override still asks for.
    service.enqueueAnswer(u"interview_event"_qs, decisionJson(u"wait"_qs));
    service.enqueueAnswer(
        u"interview_hint"_qs, hintJson(u"Tie it to the team"_qs, {}, QJsonArray {"a", "b", "c", "d", "e", "f"}));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    const PromptEntry &card = m.prompts().first();
    EXPECT_EQ(card.title, u"Tie it to the team"_qs);
    EXPECT_EQ(card.kind, u"Suggested approach"_qs);
    EXPECT_EQ(card.bullets, (QStringList {"a", "b", "c", "d"}));
    EXPECT_EQ(card.sources, QStringList {u"Conversation / screen"_qs});
    // The router's "wait" is overridden for the user's own request.
    EXPECT_TRUE(traced(m, u"Manual override"_qs, u"Answer"_qs));
    EXPECT_TRUE(traced(m, u"Prompt display"_qs, u"Appended"_qs));
    // A manual card does not count as an automatic prompt.
    EXPECT_EQ(m.automaticPromptCount(), 0);
    EXPECT_EQ(m.status(), u"Following the conversation"_qs);
    EXPECT_EQ(service.payloads(u"interview_event"_qs).size(), 1);
    EXPECT_EQ(service.payloads(u"interview_hint"_qs).size(), 1);
    EXPECT_TRUE(m.errorMessage().isEmpty());
}

// The answer cites an id the session never sent, so the whole card is dropped and the run is
// traced as failed.
TEST_F(SessionPipeline, AnUncitedSourceIsNeverShown)
{
    SessionModel &m = liveSignedIn();
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    // The id matches nothing the session knows; no shared search is configured in this test.
    service.enqueueAnswer(
        u"interview_hint"_qs, hintJson(u"Made up"_qs, QJsonArray {"7A1C2F4E-0000-4000-8000-00000000ABCD"}));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return !m.errorMessage().isEmpty(); }));
    EXPECT_EQ(m.errorMessage(), u"The model cited material outside this session. The prompt was not shown."_qs);
    // The status tells the user that captions go on although the AI request failed.
    EXPECT_EQ(m.status(), u"Captions continue · AI request failed"_qs);
    EXPECT_TRUE(m.prompts().isEmpty());
    EXPECT_TRUE(traced(m, u"Prompt pipeline"_qs, u"Failed"_qs));
}

// A rate-limited routing reply sets a visible status and error, arms a retry through the debounce
// and leaves the session running.
TEST_F(SessionPipeline, ARateLimitShowsItsTextAndTheSessionGoesOn)
{
    SessionModel &m = liveSignedIn();
    service.enqueue(u"interview_event"_qs, FakeModelService::rateLimited(30));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.status() == u"AI temporarily rate-limited · captions continue"_qs; }));
    EXPECT_FALSE(m.errorMessage().isEmpty());
    EXPECT_TRUE(SessionModelProbe::debouncePending(m));
    EXPECT_TRUE(m.active());
    // While the service's block lasts, the front defers without sending.
    const qsizetype calls = service.responseCalls();
    m.requestHint(manualTrigger);
    EXPECT_TRUE(traced(m, u"Automatic prompt"_qs, u"Backoff"_qs));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(service.responseCalls(), calls);
}

// A 401 reply leaves a sign-in message that survives the end of the session and is cleared only by
// signing in on the shared account.
TEST_F(SessionPipeline, SigningInAgainClearsARejectedRequestsText)
{
    SessionModel &m = liveSignedIn();
    service.enqueue(u"interview_event"_qs, FakeHttpReply::json(401, QJsonObject {{"error", "expired"}}));
    m.requestHint(manualTrigger);
    const QString rejected = u"Model request failed (HTTP 401). Sign in again to reconnect to brivane."_qs;
    ASSERT_TRUE(waitUntil([&] { return m.errorMessage() == rejected; })) << m.errorMessage().toStdString();
    // Ending the session does not clear the rejected request's text.
    run(m.endSession());
    EXPECT_EQ(m.errorMessage(), rejected);

    // Signing in again on the shared account clears the text even though the session has already
    // ended.
    settleAccount();
    run(sharedAccount->signIn(u"alice@example.com"_qs, u"alice-pass"_qs));
    ASSERT_EQ(sharedAccount->user()->id, alice);
    EXPECT_TRUE(m.errorMessage().isEmpty());
}

// A second manual request while the first run's routing reply is held cancels that run; only one
// card is ever appended.
TEST_F(SessionPipeline, ANewerRequestSupersedesTheRunInFlight)
{
    SessionModel &m = liveSignedIn();
    // The first routing reply is held for 300 ms. The extra replies give the second run its
    // routing and answer, with a spare of each in case the cancelled run sends more.
    FakeHttpReply slow = FakeModelService::answer(decisionJson());
    slow.delay = std::chrono::milliseconds(300);
    service.enqueue(u"interview_event"_qs, slow);
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Only one"_qs));
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Second"_qs));
    m.requestHint(manualTrigger);
    // The first run's routing request has reached the service and is held there.
    ASSERT_TRUE(waitUntil([&] { return service.payloads(u"interview_event"_qs).size() == 1; }));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return traced(m, u"Prompt pipeline"_qs, u"Cancelled"_qs); }));
    // 500 ms is longer than the 300 ms delay, so the held reply has arrived by now and must not
    // add a second card.
    processEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(m.prompts().size(), 1);
}

// Reading a resume or stopping a recogniser may hold every thread of the global pool for a
// long time; prompts and the insight context go on meanwhile.
TEST_F(SessionPipeline, PromptsAndTheInsightContextDoNotWaitBehindBlockingJobs)
{
    // Runs once on the routing-then-answer path and once on the single personal request, each with
    // a fresh model.
    for (const bool personal : {false, true}) {
        SCOPED_TRACE(personal ? "personal turn" : "routing and answer");
        // The fake service outlives the model, so routing payloads are counted from this snapshot
        // rather than from zero.
        const qsizetype routed = service.payloads(u"interview_event"_qs).size();
        SessionModel &m = liveAfterAQuestion(personal);
        if (personal) {
            QJsonObject turn = hintJson(u"Tie it to the team"_qs);
            turn["interpretation"] = decisionJson();
            service.enqueueAnswer(u"interview_hint"_qs, turn);
        } else {
            service.enqueueAnswer(u"interview_event"_qs, decisionJson());
            service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Tie it to the team"_qs));
        }
        {
            // While in scope, every thread of the global pool is held. The card and the insight
            // context must still come within 20 s, so neither may depend on a free global thread.
            HeldThreadPool blocked(QThreadPool::globalInstance());
            ASSERT_TRUE(blocked.holding());
            m.requestHint(manualTrigger);
            EXPECT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }, std::chrono::seconds(20)));
            // The outer optional is set only if the task finished within the limit; the inner
            // value must also be truthy.
            const auto context = runTask(SessionModelProbe::insightSnapshot(m), std::chrono::seconds(20));
            ASSERT_TRUE(context) << "the insight context did not come";
            EXPECT_TRUE(*context);
        }
        ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1 && !SessionModelProbe::running(m); }));
        // The personal path answers in one call, so it adds no routing request.
        EXPECT_EQ(service.payloads(u"interview_event"_qs).size(), routed + (personal ? 0 : 1));
        run(m.endSession());
        // Dropping the model lets the next iteration start with a fresh session.
        model.reset();
    }
}

// A run whose context is built on a worker while newer speech arrives or a context setting
// changes sends nothing, and ends as a run whose answer came too late: no error is shown.
TEST_F(SessionPipeline, ARunThatGoesStaleOnAWorkerSendsNothing)
{
    // The assertion on the gate revision proves the new line really makes the run stale before the
    // worker resumes.
    const auto newerSpeech = [](SessionModel &m) {
        const qint64 revision = SessionModelProbe::gate(m).revision();
        SessionModelProbe::receive(m,
            Transcript {
                u"seg-2"_qs, Speaker::interviewer, u"And what would you change in your first month?"_qs, true, 2});
        ASSERT_NE(SessionModelProbe::gate(m).revision(), revision);
    };
    // Changing the role counts as a context setting change.
    const auto newRole = [](SessionModel &m) {
        Settings settings = m.settings();
        settings.role = u"Data Engineer"_qs;
        m.setSettings(settings);
    };
    struct Case {
        const char *name;
        bool personal;
        std::function<void(SessionModel &)> makeStale;
    };
    const QList<Case> cases {
        {"routing, newer speech", false, newerSpeech},
        {"routing, a new role", false, newRole},
        {"personal turn, newer speech", true, newerSpeech},
        {"personal turn, a new role", true, newRole},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionModel &m = liveAfterAQuestion(c.personal);
        // Both a combined reply and a routing reply are queued, so whichever path is taken would
        // find an answer if the run wrongly sent it.
        QJsonObject turn = hintJson(u"Tie it to the team"_qs);
        turn["interpretation"] = decisionJson();
        service.enqueueAnswer(u"interview_hint"_qs, turn);
        service.enqueueAnswer(u"interview_event"_qs, decisionJson());
        // Token-count calls are included, so even a size check made before sending would show up.
        const qsizetype calls = service.responseCalls() + service.countCalls();
        const QString error = m.errorMessage();

        // Holding the prompt worker pool keeps the run's context build waiting. The run counts as
        // running but cannot send until release, and the context is made stale in between.
        HeldThreadPool held(PromptWorkers::pool());
        ASSERT_TRUE(held.holding());
        m.requestHint(manualTrigger);
        ASSERT_TRUE(SessionModelProbe::running(m));
        c.makeStale(m);
        held.release();
        ASSERT_TRUE(waitUntil([&] { return !SessionModelProbe::running(m); }, std::chrono::seconds(20)));
        processEventsFor(std::chrono::milliseconds(100));
        // The stale run sends nothing: no model response call and no count call.
        EXPECT_EQ(service.responseCalls() + service.countCalls(), calls);
        EXPECT_TRUE(traced(m, u"Pipeline result"_qs, u"Discarded"_qs));
        EXPECT_FALSE(traced(m, u"Prompt pipeline"_qs, u"Failed"_qs));
        // A stale run is discarded quietly; the error text stays as it was before the request.
        EXPECT_EQ(m.errorMessage(), error);
        EXPECT_TRUE(m.prompts().isEmpty());
        run(m.endSession());
        model.reset();
    }
}

TEST_F(SessionPipeline, AManualScreenReadSendsNoImageWhenImagesAreOff)
{
    // Runs once with screen images enabled and once with them disabled.
    for (const bool images : {true, false}) {
        SCOPED_TRACE(images);
        SessionModel &m = liveSignedIn();
        Settings settings = m.settings();
        settings.setScreenImages(images);
        m.setSettings(settings);
        service.enqueueAnswer(u"interview_event"_qs, decisionJson());
        service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Read"_qs));
        const qsizetype before = service.payloads(u"interview_event"_qs).size();
        // A manual screen read carries recognised code text and a small image. The text must reach
        // routing either way, but the image note only when images are on.
        m.requestHint(u"User requested screen reading"_qs,
            ScreenObservation {u"def two_sum(nums, target):"_qs,
                ScreenImage(QByteArray("\xff\xd8 jpeg"), 640, 400, u"code-like text"_qs), u"id-9"_qs, true,
                std::nullopt});
        ASSERT_TRUE(waitUntil([&] { return service.payloads(u"interview_event"_qs).size() == before + 1; }));
        const QJsonObject payload = service.payloads(u"interview_event"_qs).last();
        const QString input = QString::fromUtf8(QJsonDocument(payload).toJson());
        EXPECT_TRUE(input.contains(u"def two_sum"_qs));
        // The crop note appears exactly when images are on.
        EXPECT_EQ(input.contains(u"A current screen crop is available"_qs), images);
        ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
        run(m.endSession());
        model.reset();
    }
}

// A role change after the routing request left discards the run when its reply lands, so the
// answer request is never made.
TEST_F(SessionPipeline, AContextSettingChangedDuringRoutingDiscardsTheRun)
{
    SessionModel &m = liveSignedIn();
    // A 200 ms delay keeps the routing reply in flight while the setting changes.
    FakeHttpReply slow = FakeModelService::answer(decisionJson());
    slow.delay = std::chrono::milliseconds(200);
    service.enqueue(u"interview_event"_qs, slow);
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Late"_qs));
    m.requestHint(manualTrigger);
    // The routing request is under way when the setting changes.
    ASSERT_TRUE(waitUntil([&] { return service.payloads(u"interview_event"_qs).size() == 1; }));
    Settings settings = m.settings();
    settings.role = u"Data Engineer"_qs;
    m.setSettings(settings);
    ASSERT_TRUE(waitUntil([&] { return traced(m, u"Pipeline result"_qs, u"Discarded"_qs); }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m.prompts().isEmpty());
    // The queued answer reply is never asked for.
    EXPECT_TRUE(service.payloads(u"interview_hint"_qs).isEmpty());
}

// A system-design question runs one shared search. Its hits go into the answer request, and the
// card keeps both hits as references but names only the cited one as a source.
TEST_F(SessionPipeline, TheSharedLookupFeedsTheAnswerAndItsCard)
{
    FakeSharedKnowledgeService shared(server);
    const SharedKnowledgeHit cited = FakeSharedKnowledgeService::hit(1);
    const SharedKnowledgeHit unused = FakeSharedKnowledgeService::hit(2);
    // Two hits are returned, with 4 as the response's second argument.
    shared.setReply(SharedSearchResponse({cited, unused}, 4));
    SessionModel &m = liveSignedIn();
    Settings settings = m.settings();
    // The role and job description are joined with a space and reduced to keywords for the
    // search's context field.
    settings.role = u"Backend Engineer"_qs;
    settings.jobDescription = u"Scale the payments platform"_qs;
    m.setSettings(settings);
    service.enqueueAnswer(u"interview_event"_qs, designDecision());
    // The answer cites only the first hit by its id.
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Shorten with a key-value store"_qs, QJsonArray {cited.id}));

    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    const PromptEntry &card = m.prompts().first();
    // The cited hit names the card's source; both hits went with the request, so both are references.
    EXPECT_EQ(card.sources, QStringList {cited.citation()});
    EXPECT_EQ(card.sharedReferences, (QList<SharedKnowledgeHit> {cited, unused}));
    EXPECT_EQ(SessionModelProbe::latestShared(m), (QList<SharedKnowledgeHit> {cited, unused}));

    // One search per run, and its body carries the question's keywords, the context keywords and
    // the question type.
    ASSERT_EQ(shared.bodies().size(), 1);
    const QJsonObject body = shared.bodies().first();
    EXPECT_EQ(body[u"query"_qs].toString(),
        SharedQuery::keywords(u"How would you design a URL shortener for the payments team?"_qs));
    EXPECT_EQ(
        body[u"context"_qs].toString(), SharedQuery::keywords(u"Backend Engineer Scale the payments platform"_qs));
    EXPECT_EQ(body[u"questionType"_qs].toString(), u"system_design"_qs);
    // The hits reach the answer request as shared context.
    EXPECT_TRUE(text(service.payloads(u"interview_hint"_qs).first()).contains(u"Excerpt 1"_qs));
    const auto retrieval = entry(m, u"Knowledge retrieval"_qs, u"Completed"_qs);
    ASSERT_TRUE(retrieval);
    // The completed retrieval record reports what it selected.
    EXPECT_TRUE(retrieval->detail.contains(u"Selected"_qs)) << retrieval->detail.toStdString();
}

// A motivation question's policy skips the public lookup, so no search is made and the card has no
// shared references.
TEST_F(SessionPipeline, NoSharedLookupWhenThePolicyForbidsItOrForAReview)
{
    FakeSharedKnowledgeService shared(server);
    shared.setReply(SharedSearchResponse({FakeSharedKnowledgeService::hit(1)}, 1));
    SessionModel &m = liveSignedIn();
    // A motivation question that needs neither depth nor outside evidence.
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Why us"_qs));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    const auto retrieval = entry(m, u"Knowledge retrieval"_qs, u"Completed"_qs);
    ASSERT_TRUE(retrieval);
    EXPECT_EQ(retrieval->detail, u"Public retrieval skipped for motivation"_qs);
    EXPECT_TRUE(shared.searches().isEmpty());
    EXPECT_EQ(m.prompts().first().sharedReferences, QList<SharedKnowledgeHit> {});
    EXPECT_TRUE(SessionModelProbe::latestShared(m).isEmpty());
}

// A search delayed 2.5 s still counts as one search, but it gives no hits. The card comes without
// references and the answer request carries no excerpt.
TEST_F(SessionPipeline, ASlowSharedSearchGivesNoHitsAndTheAnswerStillComes)
{
    FakeSharedKnowledgeService shared(server);
    shared.setReply(SharedSearchResponse({FakeSharedKnowledgeService::hit(1)}, 1));
    shared.setDelay(std::chrono::milliseconds(2500));
    SessionModel &m = liveSignedIn();
    service.enqueueAnswer(u"interview_event"_qs, designDecision());
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Without references"_qs));
    m.requestHint(manualTrigger);
    // Ten seconds leaves time for the delayed search plus the run that follows it.
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(shared.searches().size(), 1);
    EXPECT_EQ(m.prompts().first().sharedReferences, QList<SharedKnowledgeHit> {});
    EXPECT_EQ(m.prompts().first().sources, QStringList {u"Conversation / screen"_qs});
    EXPECT_FALSE(text(service.payloads(u"interview_hint"_qs).first()).contains(u"Excerpt 1"_qs));
}

// Automatic triggers that arrive during a run queue behind it. Each newer trigger replaces the
// older one, and the queued trigger is re-armed through the debounce only after the run ends.
TEST_F(SessionPipeline, AutomaticTriggersWaitBehindTheCurrentRunAndOnlyTheLastIsKept)
{
    SessionModel &m = liveSignedIn();
    // The router says ignore with a 300 ms delay; the queued answer reply is used because the
    // manual request overrides ignore.
    FakeHttpReply slow = FakeModelService::answer(decisionJson(u"ignore"_qs));
    slow.delay = std::chrono::milliseconds(300);
    service.enqueue(u"interview_event"_qs, slow);
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Answer anyway"_qs));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(SessionModelProbe::running(m));
    for (const QString &trigger :
        {u"Interviewer completed a turn"_qs, u"Screen changed to v2"_qs, u"Interviewer stable speech excerpt"_qs})
        m.requestHint(trigger);
    // Three triggers came in, but only the last is kept.
    EXPECT_EQ(SessionModelProbe::queuedTrigger(m), u"Interviewer stable speech excerpt"_qs);
    // The queued record belongs to the run it waits behind.
    const auto queued = entry(m, u"Automatic prompt"_qs, u"Queued"_qs);
    const auto started = entry(m, u"Prompt pipeline"_qs, u"Started"_qs);
    // The queued record shares the running run's group id, so the trace shows which run it waits
    // behind.
    ASSERT_TRUE(queued && started);
    ASSERT_TRUE(started->groupID.has_value());
    EXPECT_EQ(queued->groupID, started->groupID);
    // No debounce runs while a trigger is queued behind a run.
    EXPECT_FALSE(SessionModelProbe::debouncePending(m));

    // The run ends: the queued trigger comes back 1.1 s later.
    ASSERT_TRUE(waitUntil([&] { return !SessionModelProbe::running(m); }));
    EXPECT_FALSE(SessionModelProbe::queuedTrigger(m).has_value());
    ASSERT_TRUE(SessionModelProbe::debouncePending(m));
    // The debounce is due exactly hintDelay after the moment the run ended.
    EXPECT_NEAR(SessionModelProbe::debounceDue(m) - clock->nowSeconds(), SessionModel::hintDelay, 1e-6);
    EXPECT_EQ(m.prompts().size(), 1);
}

// A wait on a growing interviewer line arms one completeness review. When the review fires, it
// asks for the answer without a second routing call, and the card counts as automatic.
TEST_F(SessionPipeline, AWaitOnPartialSpeechArmsOneStableReviewThatSkipsRouting)
{
    SessionModel &m = liveSignedIn();
    QJsonObject wait = decisionJson(u"wait"_qs);
    wait["question"] = "So tell me about a time you";
    wait["question_relation"] = "new";
    // Only one routing reply is queued; a second routing call would find none, and the test would
    // then fail on its count.
    service.enqueueAnswer(u"interview_event"_qs, wait);
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"A conflict story"_qs));

    // A still-growing interviewer question reaches the pipeline after its debounce.
    SessionModelProbe::receive(
        m, Transcript {u"seg-1"_qs, Speaker::interviewer, u"So tell me about a time you disagreed with"_qs, false, 1});
    ASSERT_TRUE(SessionModelProbe::debouncePending(m));
    // Just past hintDelay, so the debounce fires and the automatic run starts.
    advance(SessionModel::hintDelay + 0.05);
    ASSERT_TRUE(waitUntil([&] { return m.status() == u"Listening for the rest of the question"_qs; }));
    ASSERT_TRUE(waitUntil([&] { return !SessionModelProbe::running(m); }));
    // After the wait, admission is in its waiting state and a review is pending on the debounce
    // timer.
    EXPECT_TRUE(SessionModelProbe::admission(m).waiting());
    EXPECT_TRUE(m.diagnostics().last().endsWith(u"Decision: wait · no prompt appended"_qs));
    ASSERT_TRUE(SessionModelProbe::pendingReview(m).has_value());
    ASSERT_TRUE(SessionModelProbe::debouncePending(m));

    // The review asks for the answer without routing again.
    advance(6);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    EXPECT_EQ(service.payloads(u"interview_event"_qs).size(), 1);
    EXPECT_TRUE(traced(m, u"Prompt pipeline"_qs, u"Completeness review"_qs));
    EXPECT_FALSE(SessionModelProbe::pendingReview(m).has_value());
    EXPECT_EQ(m.automaticPromptCount(), 1);
}

// Once a question has been answered automatically, an automatic trigger on the unchanged
// conversation starts nothing, while a manual request still routes and answers.
TEST_F(SessionPipeline, AnUnchangedConversationIsAskedAgainOnlyOnRequest)
{
    SessionModel &m = liveSignedIn();
    // Two routing and answer pairs: the first for the automatic run, the second for the later
    // manual one.
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Automatic"_qs));
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Automatic"_qs));
    SessionModelProbe::receive(
        m, Transcript {u"seg-1"_qs, Speaker::interviewer, u"Why do you want to join our company?"_qs, true, 1});
    advance(SessionModel::hintDelay + 0.05);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    EXPECT_EQ(m.automaticPromptCount(), 1);
    // The submitted snapshot is what a later automatic trigger is compared against.
    EXPECT_FALSE(SessionModelProbe::lastSubmitted(m).isEmpty());

    // Nothing changed: an automatic request sends nothing, the user's own request goes out
    // and may even repeat the card.
    advance(10);
    m.requestHint(u"Interviewer completed a turn"_qs);
    // With nothing changed, the automatic trigger does not start a run.
    EXPECT_FALSE(SessionModelProbe::running(m));
    m.requestHint(manualTrigger);
    EXPECT_TRUE(SessionModelProbe::running(m));
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 2; }));
    EXPECT_EQ(service.payloads(u"interview_event"_qs).size(), 2);
    // The manual card is not counted as automatic.
    EXPECT_EQ(m.automaticPromptCount(), 1);
}

// A behavioral interview with screen capture off answers in one combined call, without routing and
// without a shared lookup.
TEST_F(SessionPipeline, APersonalTurnAnswersInOneCallWithoutALookup)
{
    // The shared fake is present only to show that no search reaches it.
    FakeSharedKnowledgeService shared(server);
    storeCredential(credentialFor(alice));
    inputOperations = QList<LiveInputLoop::Operation> {};
    SessionModel &m = makeModel();
    settleAccount();
    m.setDebugEnabled(true);
    // The settings are set before startLive here, unlike liveAfterAQuestion, so the session starts
    // with them.
    Settings settings = m.settings();
    settings.interviewType = u"Behavioral"_qs;
    settings.setScreenCaptureEnabled(false);
    m.setSettings(settings);
    run(m.startLive(false));
    SessionModelProbe::receive(m,
        Transcript {
            u"seg-1"_qs, Speaker::interviewer, u"Tell me about a time you led a difficult project."_qs, true, 1});
    // The combined reply: the decision and the answer in one structured output.
    QJsonObject turn = hintJson(u"Lead with the outcome"_qs, {}, QJsonArray {"x"});
    // The combined reply carries the router's decision as its interpretation beside the card
    // fields.
    turn["interpretation"] = decisionJson();
    service.enqueueAnswer(u"interview_hint"_qs, turn);
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    EXPECT_EQ(m.prompts().first().title, u"Lead with the outcome"_qs);
    EXPECT_TRUE(service.payloads(u"interview_event"_qs).isEmpty());
    EXPECT_EQ(service.payloads(u"interview_hint"_qs).size(), 1);
    EXPECT_TRUE(shared.searches().isEmpty());
    EXPECT_TRUE(traced(m, u"Prompt pipeline"_qs, u"Single request"_qs));
    const auto retrieval = entry(m, u"Knowledge retrieval"_qs, u"Completed"_qs);
    ASSERT_TRUE(retrieval);
    EXPECT_EQ(retrieval->detail, u"Personal material selected in the combined request; no public lookup"_qs);
}

// Every record of a run, compared by title, status and whole detail.
TEST_F(SessionPipeline, EveryPipelineRecordCarriesItsWholeDetail)
{
    // Each record must appear among the trace entries with exactly this title, status and detail.
    // Order and other entries are not checked.
    struct Record {
        QString title;
        QString status;
        QString detail;
    };
    struct Case {
        const char *name;
        std::function<void(SessionModel &)> drive;
        QList<Record> records;
    };
    const QString motivationQuestion = u"Why do you want to join us?"_qs;
    // An automatic run on a final interviewer line, once the debounce has passed.
    const auto interviewerAsks = [this](SessionModel &m, const QString &id, const QString &text) {
        advance(10);
        SessionModelProbe::receive(m, Transcript {id, Speaker::interviewer, text, true, 1});
        advance(SessionModel::hintDelay + 0.05);
        ASSERT_TRUE(
            waitUntil([&] { return !SessionModelProbe::running(m) && !SessionModelProbe::debouncePending(m); }));
    };
    const QList<Case> cases {
        {"a manual request overrides a wait and appends its card",
            [this](SessionModel &m) {
                // The router says wait, and the manual override still asks for the answer.
                service.enqueueAnswer(u"interview_event"_qs, decisionJson(u"wait"_qs));
                service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Tie it to the team"_qs));
                m.requestHint(manualTrigger);
                ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
            },
            {{u"Prompt pipeline"_qs, u"Started"_qs,
                 u"Trigger: User requested a prompt\nQuick model: gpt-6.1-sol · low · Router: gpt-6-luna / none\n"
                 "Selected knowledge items: 0\nScreen version: 0"_qs},
                {u"Should generate?"_qs, u"wait"_qs,
                    u"Question: Why do you want to join us?\nReason: complete\nInvalidates previous guidance: false"_qs},
                {u"Manual override"_qs, u"Answer"_qs,
                    u"Answer now overrides the classifier's wait / ignore decision."_qs},
                {u"Question policy"_qs, u"motivation"_qs,
                    u"interview-v1\nPolicy motivation; 0 relevant candidates; selected ; one-pass ranking, bounded "
                    "priority bonus\nPublic: false; Auto deep: false; Web eligible: false"_qs},
                {u"Knowledge retrieval"_qs, u"Completed"_qs, u"Public retrieval skipped for motivation"_qs},
                {u"Should display?"_qs, u"Yes"_qs, u"Title: Tie it to the team\nKnowledge sources: "_qs},
                {u"Prompt display"_qs, u"Appended"_qs, u"Title: Tie it to the team\nTotal pipeline time: 0.0 s"_qs}}},
        {"a declined answer that invalidates earlier guidance",
            [this](SessionModel &m) {
                // The shared fake answers with no hits, so any lookup the policy allows finds
                // nothing.
                FakeSharedKnowledgeService shared(server);
                shared.setReply(SharedSearchResponse({}, 0));
                // Only a review may be declined: an answer must show something.
                QJsonObject decision = designDecision(u"review"_qs);
                decision["invalidates_previous"] = true;
                // An outside-evidence need makes the policy mark the run web-eligible, as its
                // record shows.
                decision["external_evidence_need"] = "current_fact";
                service.enqueueAnswer(u"interview_event"_qs, decision);
                QJsonObject declined = hintJson(u"Not now"_qs, QJsonArray {"a", "b"}, QJsonArray {"x"});
                declined["should_show"] = false;
                service.enqueueAnswer(u"interview_hint"_qs, declined);
                m.requestHint(manualTrigger);
                ASSERT_TRUE(waitUntil([&] { return !SessionModelProbe::running(m); }));
            },
            {{u"Should generate?"_qs, u"review"_qs,
                 u"Question: How would you design a URL shortener for the payments team?\nReason: complete\n"
                 "Invalidates previous guidance: true"_qs},
                {u"Question policy"_qs, u"system_design"_qs,
                    u"interview-v1\nNo personal retrieval for system_design\nPublic: true; Auto deep: false; Web "
                    "eligible: true"_qs},
                {u"Should display?"_qs, u"No"_qs, u"Title: Not now\nKnowledge sources: a, b"_qs}}},
        {"an uncited source fails the run",
            [this](SessionModel &m) {
                service.enqueueAnswer(u"interview_event"_qs, decisionJson());
                // The source id is unknown to the session, so the run fails instead of showing the
                // card.
                service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Made up"_qs, QJsonArray {"made-up"}));
                m.requestHint(manualTrigger);
                ASSERT_TRUE(waitUntil([&] { return !SessionModelProbe::running(m); }));
            },
            {{u"Prompt pipeline"_qs, u"Failed"_qs,
                u"The model cited material outside this session. The prompt was not shown."_qs}}},
        {"a context setting changed while routing",
            [this](SessionModel &m) {
                FakeHttpReply slow = FakeModelService::answer(decisionJson());
                slow.delay = std::chrono::milliseconds(200);
                service.enqueue(u"interview_event"_qs, slow);
                // Snapshot taken before the request, so the wait below sees this run's own routing
                // payload.
                const qsizetype routed = service.payloads(u"interview_event"_qs).size();
                m.requestHint(manualTrigger);
                // Changed once the service has the request, however long the worker took
                // to build it: the reply is then under way and the run drops it.
                ASSERT_TRUE(waitUntil([&] { return service.payloads(u"interview_event"_qs).size() == routed + 1; }));
                Settings settings = m.settings();
                settings.role = u"Data Engineer"_qs;
                m.setSettings(settings);
                ASSERT_TRUE(waitUntil([&] { return !SessionModelProbe::running(m); }));
            },
            {{u"Pipeline result"_qs, u"Discarded"_qs,
                u"Session, conversation, settings or selected knowledge changed while the request was running."_qs}}},
        {"automatic runs: answered, already answered, then a duplicate",
            [&, this](SessionModel &m) {
                // First line: routing and an answer give the card.
                service.enqueueAnswer(u"interview_event"_qs, decisionJson());
                service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Tie it to the team"_qs));
                interviewerAsks(m, u"seg-1"_qs, motivationQuestion);
                ASSERT_EQ(m.prompts().size(), 1);

                // Second line: the router calls the question the same one, so only a routing reply
                // is queued and the run skips without asking for an answer.
                QJsonObject same = decisionJson();
                same["question_relation"] = "same";
                service.enqueueAnswer(u"interview_event"_qs, same);
                interviewerAsks(m, u"seg-2"_qs, u"So really, why do you want to join us?"_qs);

                // Third line: a new question, but the answer repeats the shown title, so display
                // skips it as a duplicate and the count stays at one.
                QJsonObject next = decisionJson();
                next["question"] = "What drew you to this team?";
                service.enqueueAnswer(u"interview_event"_qs, next);
                service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Tie it to the team"_qs));
                interviewerAsks(m, u"seg-3"_qs, u"What drew you to this team?"_qs);
                EXPECT_EQ(m.prompts().size(), 1);
            },
            {{u"Answer context"_qs, u"Speech and personal material"_qs,
                 u"Complete personal question is grounded in interviewer speech; desktop OCR and screenshot omitted "
                 "from generation. Originals remain in session evidence."_qs},
                {u"Automatic prompt"_qs, u"Skipped"_qs,
                    u"This question already has a displayed answer; no material update was identified."_qs},
                {u"Prompt display"_qs, u"Skipped"_qs,
                    u"Duplicate or near-duplicate of an already displayed answer."_qs}}},
    };
    // Each case gets a fresh signed-in model. Every trace entry is flattened to "title | status |
    // detail", and a miss prints all of them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionModel &m = liveSignedIn();
        c.drive(m);
        QStringList seen;
        for (const DebugTraceEntry &e : m.debugTrace().entries())
            seen.append(e.title + u" | "_qs + e.status + u" | "_qs + e.detail);
        for (const Record &r : c.records) {
            EXPECT_TRUE(seen.contains(r.title + u" | "_qs + r.status + u" | "_qs + r.detail))
                << (r.title + u" | "_qs + r.status + u" | "_qs + r.detail).toStdString() << "\nin:\n"
                << seen.join(u"\n---\n"_qs).toStdString();
        }
        run(m.endSession());
        model.reset();
        // Each case takes every reply it queues; one left behind would answer the next case.
        EXPECT_EQ(service.pendingReplies(), 0);
        // Clearing the replies stops a failed case's leftovers from answering the next case's
        // requests.
        service.clearReplies();
    }
}

// A system-design interview on one topic with no move to another: most turns carry a
// constraint word, so each adds to the evidence of the task under discussion.
const QList<std::pair<Speaker, QString>> newsFeedInterview {
    {Speaker::interviewer,
        u"Let us design a news feed service for a social app with a few hundred million users and a busy "
        "home timeline."_qs},
    {Speaker::candidate,
        u"Sure, I would start by asking about read and write volume, since the feed is mostly reads and the "
        "ratio shapes everything."_qs},
    {Speaker::interviewer, u"Assume 300 million daily users, each opening the feed about 20 times a day."_qs},
    {Speaker::candidate,
        u"That gives roughly 6 billion feed reads a day, so around 70 thousand reads per second on average and "
        "more at peak."_qs},
    {Speaker::interviewer, u"Good. Posting is much rarer, maybe 2 posts per user per week."_qs},
    {Speaker::candidate, u"Then writes are small, and I could precompute timelines on write for most users."_qs},
    {Speaker::interviewer, u"What happens with celebrities who have tens of millions of followers?"_qs},
    {Speaker::candidate,
        u"Fan-out on write would explode for them, so I would pull their posts at read time and merge them in."_qs},
    {Speaker::interviewer, u"How do you store the precomputed timelines?"_qs},
    {Speaker::candidate, u"A list of post ids per user in a Redis cluster, trimmed to the newest 800 entries."_qs},
    {Speaker::interviewer, u"And if Redis loses a shard?"_qs},
    {Speaker::candidate,
        u"We rebuild the affected timelines from the post store and the follow graph, which is slower but correct."_qs},
    {Speaker::interviewer, u"Talk me through ranking."_qs},
    {Speaker::candidate,
        u"A lightweight model scores candidates by recency, affinity and engagement, and we must keep it under "
        "50 milliseconds."_qs},
    {Speaker::interviewer, u"What latency budget does the whole request have?"_qs},
    {Speaker::candidate, u"I would aim for 200 milliseconds at p99, with the ranking call getting a quarter of it."_qs},
    {Speaker::interviewer, u"How do you page through the feed?"_qs},
    {Speaker::candidate, u"With an opaque cursor that encodes the last score and post id, never an offset."_qs},
    {Speaker::interviewer, u"Users complain they see the same posts twice."_qs},
    {Speaker::candidate,
        u"The client sends seen ids and the server filters them, and the cursor prevents repeats across pages."_qs},
    {Speaker::interviewer, u"What about deleted posts?"_qs},
    {Speaker::candidate,
        u"Deletes are rare, so we filter at read time against a tombstone set instead of rewriting every timeline."_qs},
    {Speaker::interviewer, u"How do you handle a new user with no follows?"_qs},
    {Speaker::candidate, u"We fall back to a popular and regional feed until they follow at least 10 accounts."_qs},
    {Speaker::interviewer, u"Could you cache the ranked result?"_qs},
    {Speaker::candidate,
        u"Only briefly, for about 30 seconds, because new posts and engagement change the order quickly."_qs},
    {Speaker::interviewer, u"What metrics tell you the feed is healthy?"_qs},
    {Speaker::candidate,
        u"Feed latency, empty feed rate, fan-out lag and the share of requests that hit the fallback path."_qs},
    {Speaker::interviewer, u"If fan-out lag grows to minutes, what do you do?"_qs},
    {Speaker::candidate,
        u"Shed work for inactive users first, since they would not open the app before the queue drains."_qs},
};

// The interviewer's questions on the same topic, one every half hour.
const QStringList halfHourlyQuestions {
    u"How would you shard the post store as it grows?"_qs,
    u"How would you keep the follow graph consistent across regions?"_qs,
    u"How would you roll out a new ranking model safely?"_qs,
    u"How would you detect a spam wave in the feed?"_qs,
    u"How would you support muting a user across devices?"_qs,
    u"How would you backfill timelines after an outage?"_qs,
    u"How would you cap the cost of the ranking cluster?"_qs,
    u"How would you explain a post's position to a user?"_qs,
};

// Four hours on one topic, spoken at 150 words a minute: the protected task evidence must
// leave the routing request room, so every question still gets its routing and its card.
TEST_F(SessionPipeline, FourHoursOnOneTopicKeepCardsComing)
{
    // The service counts a payload as the local estimate does.
    service.counter = [](const QJsonObject &payload) {
        // The fake counts a payload's tokens with the same estimate the model uses locally, so the
        // size limits agree on both sides.
        return ContextTokens::estimateUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    };
    SessionModel &m = liveSignedIn();
    m.setDebugEnabled(false);
    Settings settings = m.settings();
    settings.interviewType = u"System design"_qs;
    settings.setScreenCaptureEnabled(false);
    m.setSettings(settings);

    // 150 words a minute is 0.4 s per word.
    constexpr double secondsPerWord = 60.0 / 150;
    constexpr double halfHour = 30 * 60;
    double spoken = 0; // session seconds
    double clockAt = 0;
    qsizetype line = 0;
    // Eight rounds, each ending at (round + 1) × 1800 s, cover four hours in all.
    for (qsizetype round = 0; round < halfHourlyQuestions.size(); ++round) {
        const double until = halfHour * double(round + 1);
        // The clock reaches the half hour first, so the lines below arrive at their times.
        clock->advanceSeconds(until - clockAt);
        clockAt = until;
        processEventsFor(std::chrono::milliseconds(5));
        // The script cycles over newsFeedInterview until the spoken time reaches the round's end,
        // so the last line may run past it. A 12-word line such as "Good. Posting is much rarer,
        // maybe 2 posts per user per week." adds 4.8 s.
        while (spoken < until) {
            const auto &[speaker, words] = newsFeedInterview[line % newsFeedInterview.size()];
            SessionModelProbe::receive(m, Transcript {u"seg-%1"_qs.arg(line), speaker, words, true, spoken});
            // Words are counted as spaces plus one.
            spoken += secondsPerWord * double(words.count(u' ') + 1);
            ++line;
        }

        const QString &question = halfHourlyQuestions[round];
        const QString title = u"Card %1"_qs.arg(round + 1);
        // Each round routes its own question as a system-design question and expects a card with
        // its own title.
        QJsonObject decision = designDecision();
        decision["question"] = question;
        service.enqueueAnswer(u"interview_event"_qs, decision);
        service.enqueueAnswer(u"interview_hint"_qs, hintJson(title));
        const qsizetype routed = service.payloads(u"interview_event"_qs).size();
        // The question arrives as a final interviewer line at the current spoken time.
        SessionModelProbe::receive(
            m, Transcript {u"question-%1"_qs.arg(round), Speaker::interviewer, question, true, spoken});
        spoken += secondsPerWord * double(question.count(u' ') + 1);

        const auto shown = [&] {
            return std::any_of(
                m.prompts().cbegin(), m.prompts().cend(), [&](const PromptEntry &p) { return p.title == title; });
        };
        // The pause that ends the turn, then the run at its own pace.
        for (int step = 0; step < 300 && !shown(); ++step) {
            clock->advanceSeconds(0.1);
            clockAt += 0.1;
            processEventsFor(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(waitUntil(shown, std::chrono::seconds(30)))
            << "no card at minute " << int(spoken / 60) << "; routings "
            << service.payloads(u"interview_event"_qs).size() << " after " << routed;
        // The question went through routing: no fallback for a context too large.
        const QList<QJsonObject> routings = service.payloads(u"interview_event"_qs);
        ASSERT_GT(routings.size(), routed) << "minute " << int(spoken / 60);
        EXPECT_TRUE(text(routings.last()).contains(question)) << "minute " << int(spoken / 60);
    }
    EXPECT_GE(spoken, 4 * 60 * 60);
    // Each of the eight cards was produced automatically.
    EXPECT_EQ(m.automaticPromptCount(), halfHourlyQuestions.size());
    run(m.endSession());
}

// A reply whose card title holds the escape of a lone surrogate half gives the card U+FFFD
// in its place, and nothing that follows carries an unpaired escape that a strict reader
// refuses: not the routing and answer requests that carry the card, the journal, the review
// upload nor the conversation record. The journal masks the requests all the same.
TEST_F(SessionPipeline, ALoneSurrogateInAReplyReadsAsTheReplacementCharacterInAllThatFollows)
{
    // The route-then-answer path, so both a routing request and an answer request follow.
    SessionModel &m = liveAfterAQuestion(false);
    const QUuid session = m.sessionID();
    // The review service accepts this session's uploads.
    reviews.serve(session);
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    // The reply body is raw JSON so the title can hold an escaped high half with no low half after
    // it.
    service.enqueue(u"interview_hint"_qs,
        FakeHttpReply::json(200,
            FakeModelService::completed(uR"({"should_show":true,"title":"Tie it \ud83d to the team","bullets":[],)"
                                        uR"("body":"Say why.","sources":[],"sections":null})"_qs)));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    // The lone half becomes U+FFFD in the card title.
    const QString title = u"Tie it \uFFFD to the team"_qs;
    EXPECT_EQ(m.prompts().first().title.toStdString(), title.toStdString());

    // An interviewer line with three secret-looking assignments, which the journal must mask.
    const QString line = u"Our staging config holds MODEL_KEY=sk-abcdefghijklmnop and password=hunter2hunter2 and "
                         "api_key: AKIAVERYSECRET. Why that setup?"_qs;
    SessionModelProbe::receive(m, Transcript {u"seg-2"_qs, Speaker::interviewer, line, true, 2});
    QJsonObject decision = decisionJson();
    decision["question"] = "Why that setup?";
    service.enqueueAnswer(u"interview_event"_qs, decision);
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Keep secrets out of config"_qs));
    // The second run's requests carry the first card, and so its replacement character, beside the
    // secret-looking line.
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 2; }));

    // The trace holds each request as sent: the card beside the secrets.
    qsizetype carried = 0;
    // The debug trace keeps each request unmasked, so the raw value is found in both requests of
    // the second run.
    for (const DebugTraceEntry &e : m.debugTrace().entries()) {
        if (e.request && e.request->contains(u"sk-abcdefghijklmnop"_qs)) {
            ++carried;
            EXPECT_TRUE(e.request->contains(title)) << e.request->toStdString();
        }
    }
    EXPECT_EQ(carried, 2); // the routing and the answer

    // The journal holds them masked, and the cards under their titles.
    qsizetype masked = 0;
    QStringList cards;
    // Prompt events collect the card titles in journal order. Only request events holding the
    // second question are checked for masking.
    for (const ReviewEvent &event : journalEvents()) {
        if (event.kind == u"prompt"_qs)
            cards.append(event.title);
        if (event.kind != u"request"_qs || !event.body.contains(u"Why that setup?"_qs))
            continue;
        ++masked;
        EXPECT_FALSE(event.body.contains(u"sk-abcdefghijklmnop"_qs)) << event.body.toStdString();
        EXPECT_FALSE(event.body.contains(u"hunter2hunter2"_qs)) << event.body.toStdString();
        EXPECT_FALSE(event.body.contains(u"AKIAVERYSECRET"_qs)) << event.body.toStdString();
        // Each secret is replaced by [REDACTED], and the surrounding text is kept.
        EXPECT_TRUE(event.body.contains(
            u"MODEL_KEY=[REDACTED] and password=[REDACTED] and api_key: [REDACTED] Why that setup?"_qs))
            << event.body.toStdString();
        EXPECT_TRUE(event.body.contains(title)) << event.body.toStdString();
    }
    EXPECT_EQ(masked, 2);
    EXPECT_EQ(cards.join(u'\n').toStdString(), (title + u"\nKeep secrets out of config"_qs).toStdString());

    // The session ends: its record goes to the backend and its journal to the review service.
    run(m.endSession());
    ASSERT_TRUE(waitUntil(
        [&] {
            return reviews.manifests(session).size() == 1 && backend.rows(u"interview_sessions"_qs, alice).size() == 1;
        },
        std::chrono::seconds(20)));
    // The saved record parses back, and its first prompt keeps the replacement character.
    const auto record = CloudInterview::fromJson(backend.rows(u"interview_sessions"_qs, alice).first());
    ASSERT_TRUE(record.has_value()) << record.error().description().toStdString();
    ASSERT_EQ(record->content.prompts.size(), 2);
    EXPECT_EQ(record->content.prompts.first().title.toStdString(), title.toStdString());
    QStringList uploaded;
    // The uploaded prompt titles match the journal's in order.
    for (const QJsonObject &chunk : reviews.chunks(session)) {
        for (const QJsonValue &event : chunk["events"].toArray()) {
            if (event["kind"] == u"prompt"_qs)
                uploaded.append(event["title"].toString());
        }
    }
    EXPECT_EQ(uploaded.join(u'\n').toStdString(), cards.join(u'\n').toStdString());

    // Every body sent and every file written is text that a strict reader takes.
    QSet<QString> sentTo;
    // Every non-empty request body must pass the strict check. The method and path are collected
    // to prove the expected routes were really hit.
    for (const RecordedRequest &request : server.requests()) {
        if (request.body.isEmpty())
            continue;
        sentTo.insert(QString::fromLatin1(request.method) + u' ' + request.path);
        EXPECT_EQ(strictTextFault(request.body), "")
            << request.method.toStdString() << ' ' << request.path.toStdString();
    }
    const QString reviewPath = FakeReviewService::reviewPath(session);
    // Routes that must have carried a body: the model service, the review upload by PUT and POST,
    // and the session analysis RPC.
    for (const QString &route : {u"POST "_qs + QLatin1StringView(FakeModelService::path), u"PUT "_qs + reviewPath,
             u"POST "_qs + reviewPath, u"POST /rest/v1/rpc/save_session_analysis"_qs})
        EXPECT_TRUE(sentTo.contains(route)) << route.toStdString();
    qsizetype files = 0;
    // Every JSON and JSON-lines file under the temporary home must pass the strict check too.
    for (const QString &file : filesUnder(TemporaryHome::home())) {
        if (!file.endsWith(u".json"_qs) && !file.endsWith(u".jsonl"_qs))
            continue;
        ++files;
        EXPECT_EQ(strictTextFault(fileBytes(file)), "") << file.toStdString();
    }
    // The journal's events file lies under the session id in lowercase.
    EXPECT_TRUE(QFileInfo::exists(SessionJournal::root(alice) + u'/' + uuidLower(session) + u"/events.jsonl"_qs));
    EXPECT_GE(files, 3); // the journal's record and events, the account's replica
}

} // namespace session_model_pipeline_test
