#include "SessionHarness.h"

#include "support/FakeModelService.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace brivane;
using namespace brivane::test;

namespace {

const QString manualTrigger = u"User requested a prompt"_qs;

QJsonObject decisionJson(const QString &action = u"answer"_qs)
{
    return QJsonObject {{"action", action}, {"question", "Why do you want to join us?"}, {"reason", "complete"},
        {"invalidates_previous", false}, {"question_relation", "new"}, {"needs_deep", false}, {"needs_web", false},
        {"public_search_intent", QJsonValue::Null}, {"question_type", "motivation"}, {"answer_stage", "initial"},
        {"deep_need", "none"}, {"external_evidence_need", "none"}};
}

QJsonObject hintJson(const QString &title, const QJsonArray &sources = {}, const QJsonArray &bullets = {})
{
    return QJsonObject {{"should_show", true}, {"title", title}, {"bullets", bullets}, {"body", "Say why."},
        {"sources", sources}, {"sections", QJsonValue::Null}};
}

class SessionPipeline : public SessionHarness
{
protected:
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

    bool traced(const SessionModel &m, const QString &title, const QString &status) const
    {
        for (const DebugTraceEntry &entry : m.debugTrace().entries()) {
            if (entry.title == title && entry.status == status)
                return true;
        }
        return false;
    }

    FakeModelService service {server};
};

} // namespace

TEST_F(SessionPipeline, WithoutSignInNothingIsSent)
{
    inputOperations = QList<LiveInputLoop::Operation> {};
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    m.requestHint(manualTrigger);
    EXPECT_EQ(m.errorMessage(), u"Sign in to brivane to enable cloud AI prompts. Captions and local OCR continue."_qs);
    EXPECT_EQ(service.responseCalls(), 0);
    EXPECT_TRUE(m.active());
}

TEST_F(SessionPipeline, AManualRequestRoutesGeneratesAndAppendsACard)
{
    SessionModel &m = liveSignedIn();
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
    EXPECT_EQ(m.automaticPromptCount(), 0);
    EXPECT_EQ(m.status(), u"Following the conversation"_qs);
    EXPECT_EQ(service.payloads(u"interview_event"_qs).size(), 1);
    EXPECT_EQ(service.payloads(u"interview_hint"_qs).size(), 1);
    EXPECT_TRUE(m.errorMessage().isEmpty());
}

TEST_F(SessionPipeline, AnUncitedSourceIsNeverShown)
{
    SessionModel &m = liveSignedIn();
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(
        u"interview_hint"_qs, hintJson(u"Made up"_qs, QJsonArray {"7A1C2F4E-0000-4000-8000-00000000ABCD"}));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return !m.errorMessage().isEmpty(); }));
    EXPECT_EQ(m.errorMessage(), u"The model cited material outside this session. The prompt was not shown."_qs);
    EXPECT_EQ(m.status(), u"Captions continue · AI request failed"_qs);
    EXPECT_TRUE(m.prompts().isEmpty());
    EXPECT_TRUE(traced(m, u"Prompt pipeline"_qs, u"Failed"_qs));
}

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

TEST_F(SessionPipeline, ANewerRequestSupersedesTheRunInFlight)
{
    SessionModel &m = liveSignedIn();
    FakeHttpReply slow = FakeModelService::answer(decisionJson());
    slow.delay = std::chrono::milliseconds(300);
    service.enqueue(u"interview_event"_qs, slow);
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(u"interview_event"_qs, decisionJson());
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Only one"_qs));
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Second"_qs));
    m.requestHint(manualTrigger);
    processEventsFor(std::chrono::milliseconds(20));
    m.requestHint(manualTrigger);
    ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
    processEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(m.prompts().size(), 1);
    EXPECT_TRUE(traced(m, u"Prompt pipeline"_qs, u"Cancelled"_qs));
}

TEST_F(SessionPipeline, AManualScreenReadSendsNoImageWhenImagesAreOff)
{
    for (const bool images : {true, false}) {
        SCOPED_TRACE(images);
        SessionModel &m = liveSignedIn();
        Settings settings = m.settings();
        settings.setScreenImages(images);
        m.setSettings(settings);
        service.enqueueAnswer(u"interview_event"_qs, decisionJson());
        service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Read"_qs));
        const qsizetype before = service.payloads(u"interview_event"_qs).size();
        m.requestHint(u"User requested screen reading"_qs,
            ScreenObservation {u"def two_sum(nums, target):"_qs,
                ScreenImage(QByteArray("\xff\xd8 jpeg"), 640, 400, u"code-like text"_qs), u"id-9"_qs, true,
                std::nullopt});
        ASSERT_TRUE(waitUntil([&] { return service.payloads(u"interview_event"_qs).size() == before + 1; }));
        const QJsonObject payload = service.payloads(u"interview_event"_qs).last();
        const QString input = QString::fromUtf8(QJsonDocument(payload).toJson());
        EXPECT_TRUE(input.contains(u"def two_sum"_qs));
        EXPECT_EQ(input.contains(u"A current screen crop is available"_qs), images);
        ASSERT_TRUE(waitUntil([&] { return m.prompts().size() == 1; }));
        run(m.endSession());
        model.reset();
    }
}

TEST_F(SessionPipeline, AContextSettingChangedDuringRoutingDiscardsTheRun)
{
    SessionModel &m = liveSignedIn();
    FakeHttpReply slow = FakeModelService::answer(decisionJson());
    slow.delay = std::chrono::milliseconds(200);
    service.enqueue(u"interview_event"_qs, slow);
    service.enqueueAnswer(u"interview_hint"_qs, hintJson(u"Late"_qs));
    m.requestHint(manualTrigger);
    processEventsFor(std::chrono::milliseconds(20));
    Settings settings = m.settings();
    settings.role = u"Data Engineer"_qs;
    m.setSettings(settings);
    ASSERT_TRUE(waitUntil([&] { return traced(m, u"Pipeline result"_qs, u"Discarded"_qs); }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m.prompts().isEmpty());
    EXPECT_TRUE(service.payloads(u"interview_hint"_qs).isEmpty());
}
