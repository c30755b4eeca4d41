// Whole interviews through the live session: speech from the fake recogniser behind the real
// speech channels, screen text from the fake screen and recogniser behind the real screen
// reader, and the model and shared-knowledge services over real HTTP on the loopback fake.

#include "SessionHarness.h"

#include "app/capture/SpeechChannel.h"
#include "platform/audio/AudioBuffer.h"

#include "support/FakeModelService.h"
#include "support/FakeSharedKnowledgeService.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace session_scripted_interview_test {

// Spoken by the fake interviewer and also carried in the scripted router replies.
const QString rateLimiterQuestion = u"How would you design a rate limiter for our public API?"_qs;
const QString followUp = u"And what if the limiter has to hold across three regions?"_qs;

// Builds the JSON reply the fake service gives to an "interview_event" request; only action,
// question, type and relation vary, and the other fields stay fixed with deep and web needs off.
QJsonObject decision(const QString &action, const QString &question, const QString &type, const QString &relation)
{
    return QJsonObject {{"action", action}, {"question", question}, {"reason", "scripted"},
        {"invalidates_previous", false}, {"question_relation", relation}, {"needs_deep", false}, {"needs_web", false},
        {"public_search_intent", QJsonValue::Null}, {"question_type", type}, {"answer_stage", "initial"},
        {"deep_need", "none"}, {"external_evidence_need", "none"}};
}

// Builds an "interview_hint" reply for one card; sources holds the ids of shared articles the card
// cites, which come back as the prompt's sharedReferences.
QJsonObject hint(const QString &title, const QJsonArray &sources = {})
{
    return QJsonObject {{"should_show", true}, {"title", title}, {"bullets", QJsonArray {"first", "second"}},
        {"body", title + u" — say why."_qs}, {"sources", sources}, {"sections", QJsonValue::Null}};
}

// Compact JSON text lets the tests search a request payload with contains().
QString text(const QJsonObject &payload)
{
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

class ScriptedInterview : public SessionHarness
{
protected:
    ScriptedInterview()
    {
        // One 1280×800 display with a plain white picture gives the screen reader something to
        // capture; the text itself comes from the fake recogniser's scripted result.
        ShareableContent content;
        content.displays = {ShareableDisplay {1, QSizeF(1280, 800), 1}};
        screenSource->setContent(content);
        QImage shot(1280, 800, QImage::Format_RGB32);
        shot.fill(Qt::white);
        screenSource->setScreenshot(shot);
    }

    SessionModel &live(bool screen)
    {
        // Signed in as alice before the model exists, so an ended session is stored in the account
        // replica.
        storeCredential(credentialFor(alice));
        SessionModel &m = makeModel();
        settleAccount();
        m.setDebugEnabled(true);
        Settings settings = m.settings();
        settings.interviewType = u"System design"_qs;
        settings.role = u"Platform Engineer"_qs;
        settings.setScreenCaptureEnabled(screen);
        m.setSettings(settings);
        run(m.startLive(false));
        // Waits until both speech channels, the system audio stream and the microphone are
        // running, so say() can deliver audio at once.
        EXPECT_TRUE(waitUntil([&] {
            return m.interviewerSpeech().active() && m.candidateSpeech().active() && systemAudio->lastStream()
                && systemAudio->lastStream()->running() && m.microphoneStatus() == u"Microphone connected"_qs;
        }));
        return m;
    }

    // One utterance of a speaker through audio, the channel and the recogniser.
    void say(SessionModel &m, Speaker speaker, const QString &words, bool final = true)
    {
        // 4800 samples at 48000 Hz are 0.1 s of steady signal at 0.3, enough to open a new
        // recognition session.
        const AudioBuffer loud = AudioBuffer::fromFloats(48000, QList<float>(4800, 0.3f));
        // Counting sessions first lets the wait below notice the one this audio opens; the reply
        // goes to that newest session.
        const qsizetype before = speech->sessions().size();
        if (speaker == Speaker::interviewer) {
            ASSERT_NE(systemAudio->lastStream(), nullptr);
            systemAudio->lastStream()->deliver(loud);
        } else
            ASSERT_TRUE(microphone->deliver(loud));
        ASSERT_TRUE(waitUntil([&] { return speech->sessions().size() > before; }));
        speech->lastSession()->respond(SpeechRecognitionUpdate {words, {}, final});
        ASSERT_TRUE(waitUntil([&] { return !m.transcripts().isEmpty() && m.transcripts().last().text == words; }))
            << words.toStdString();
    }

    // Moves the session's clock in small steps until `done`, or gives up after `limit` seconds of it.
    [[nodiscard]] bool advanceUntil(const std::function<bool()> &done, double limit = 30)
    {
        // 0.1 s steps up to `limit`, 300 steps for the default 30 s, each followed by 5 ms of
        // event processing so fake-clock timers and loopback replies are handled between steps. A
        // last 2 s wait in real time follows without moving the clock.
        for (double passed = 0; passed < limit; passed += 0.1) {
            if (done())
                return true;
            clock->advanceSeconds(0.1);
            processEventsFor(5ms);
        }
        return waitUntil(done, 2s);
    }

    QStringList titles(const SessionModel &m) const
    {
        QStringList list;
        for (const PromptEntry &p : m.prompts())
            list.append(p.title);
        return list;
    }

    // Both fakes answer on the harness's loopback server.
    FakeModelService service {server};
    FakeSharedKnowledgeService shared {server};
};

TEST_F(ScriptedInterview, AQuestionAFollowUpARateLimitAndADroppedCall)
{
    const SharedKnowledgeHit article = FakeSharedKnowledgeService::hit(7);
    shared.setReply(SharedSearchResponse({article}, 2));
    SessionModel &m = live(false);

    // 1. The interviewer asks; one request after the pause, answered with a shared article.
    service.enqueueAnswer(
        u"interview_event"_qs, decision(u"answer"_qs, rateLimiterQuestion, u"system_design"_qs, u"new"_qs));
    service.enqueueAnswer(u"interview_hint"_qs, hint(u"Token bucket per client"_qs, QJsonArray {article.id}));
    say(m, Speaker::interviewer, rateLimiterQuestion);
    // Moving the clock lets the pause after the question pass, which sends the routing and answer
    // requests.
    ASSERT_TRUE(advanceUntil([&] { return m.prompts().size() == 1; }));
    EXPECT_EQ(m.prompts().first().sharedReferences, QList<SharedKnowledgeHit> {article});
    EXPECT_EQ(m.automaticPromptCount(), 1);
    // Exactly one shared-knowledge search for the one answered question.
    EXPECT_EQ(shared.searches().size(), 1);
    EXPECT_TRUE(text(service.payloads(u"interview_event"_qs).first()).contains(u"rate limiter for our public API"_qs));

    // 2. A follow-up; the answer call is rate-limited once, then the same trigger is asked again.
    service.enqueueAnswer(
        u"interview_event"_qs, decision(u"answer"_qs, followUp, u"system_design"_qs, u"follow_up"_qs));
    // The rate-limited answer is queued between two identical router decisions because the retry
    // runs the routing step again.
    service.enqueue(u"interview_hint"_qs, FakeModelService::rateLimited(1));
    service.enqueueAnswer(
        u"interview_event"_qs, decision(u"answer"_qs, followUp, u"system_design"_qs, u"follow_up"_qs));
    service.enqueueAnswer(u"interview_hint"_qs, hint(u"Regional buckets with async sync"_qs));
    say(m, Speaker::interviewer, followUp);
    ASSERT_TRUE(advanceUntil([&] { return m.status() == u"AI temporarily rate-limited · captions continue"_qs; }));
    EXPECT_FALSE(m.errorMessage().isEmpty());
    EXPECT_EQ(m.prompts().size(), 1);
    // The longer limit leaves clock time for the wait before the retry.
    ASSERT_TRUE(advanceUntil([&] { return m.prompts().size() == 2; }, 120)) << m.status().toStdString();
    // The next run that passes its decision clears the failure's text.
    EXPECT_TRUE(m.errorMessage().isEmpty());

    // 3. The candidate answers; the routing call is dropped: the cards stay, captions go on.
    service.enqueue(u"interview_event"_qs, FakeHttpReply::dropped());
    say(m, Speaker::candidate,
        u"I would keep a token bucket per client in Redis with a Lua script so that the check and the decrement "
        "happen together, and I would accept a small overshoot between regions rather than a global lock"_qs);
    ASSERT_TRUE(advanceUntil([&] { return m.status() == u"Captions continue · AI request failed"_qs; }));
    EXPECT_EQ(titles(m), (QStringList {u"Token bucket per client"_qs, u"Regional buckets with async sync"_qs}));
    EXPECT_TRUE(m.active());
    // The debug diagnostics record each failure that left the cards untouched; the script has two
    // of them.
    EXPECT_EQ(m.diagnostics().filter(u"Model request failed; existing prompts preserved"_qs).size(), 2);

    // The requests the service saw: four routings at least (a dropped call may be tried again),
    // three answer calls, none with a screen picture.
    EXPECT_GE(service.payloads(u"interview_event"_qs).size(), 4);
    EXPECT_EQ(service.payloads(u"interview_hint"_qs).size(), 3);
    for (const QJsonObject &payload : service.payloads(u"interview_hint"_qs))
        EXPECT_FALSE(text(payload).contains(u"input_image"_qs));
    // The text of the shared hit found for the first question is part of that first answer
    // request.
    EXPECT_TRUE(text(service.payloads(u"interview_hint"_qs).first()).contains(u"Excerpt 7"_qs));
    run(m.endSession());
    EXPECT_FALSE(m.active());
}

TEST_F(ScriptedInterview, TheScreenAndASlowAnswerThatTheConversationOvertakes)
{
    recognizer->setResult(QList<ScreenTextLine> {
        ScreenTextLine {
            u"Design a URL shortener: 100M links, custom aliases"_qs, 0.97f, NormalizedRect {0.1, 0.6, 0.7, 0.05}},
    });
    SessionModel &m = live(true);

    // The screen reader finds the problem statement: it reaches the router as screen evidence.
    service.enqueueAnswer(u"interview_event"_qs, decision(u"ignore"_qs, u""_qs, u"system_design"_qs, u"new"_qs));
    ASSERT_TRUE(advanceUntil([&] { return !m.latestScreen().isEmpty(); }));
    EXPECT_TRUE(m.latestScreen().contains(u"URL shortener"_qs));
    ASSERT_TRUE(advanceUntil([&] { return service.payloads(u"interview_event"_qs).size() == 1; }));
    EXPECT_TRUE(text(service.payloads(u"interview_event"_qs).first()).contains(u"URL shortener"_qs));
    ASSERT_TRUE(advanceUntil([&] { return m.status() == u"Following the conversation"_qs; }));
    EXPECT_TRUE(m.prompts().isEmpty());

    // The interviewer asks; the answer is slow and, meanwhile, the interviewer changes the question.
    const QString first = u"Walk me through the URL shortener's write path."_qs;
    const QString second = u"Actually, start with how you would generate the short codes."_qs;
    service.enqueueAnswer(u"interview_event"_qs, decision(u"answer"_qs, first, u"system_design"_qs, u"new"_qs));
    // The first answer comes back 400 ms later, long enough for the second question to overtake
    // it.
    FakeHttpReply slow = FakeModelService::answer(hint(u"Write path"_qs));
    slow.delay = 400ms;
    service.enqueue(u"interview_hint"_qs, slow);
    service.enqueueAnswer(u"interview_event"_qs, decision(u"answer"_qs, second, u"system_design"_qs, u"new"_qs));
    service.enqueueAnswer(u"interview_hint"_qs, hint(u"Base62 codes from a counter"_qs));
    say(m, Speaker::interviewer, first);
    // Waiting until the first answer request was sent makes the second question arrive while it is
    // still pending.
    ASSERT_TRUE(advanceUntil([&] { return service.payloads(u"interview_hint"_qs).size() == 1; }));
    say(m, Speaker::interviewer, second);
    ASSERT_TRUE(advanceUntil([&] { return m.prompts().size() == 1; }, 60));
    // 600 ms of real time outlasts the 400 ms delay, so the slow reply has arrived and been
    // dropped by now.
    processEventsFor(600ms);
    // Only the answer to the current question is shown.
    EXPECT_EQ(titles(m), QStringList {u"Base62 codes from a counter"_qs});
    run(m.endSession());
}

TEST_F(ScriptedInterview, PausingAndEndingPublishTheOpenLineAsFinal)
{
    SessionModel &m = live(false);
    say(m, Speaker::interviewer, u"How would you design a rate limiter"_qs, false);
    ASSERT_EQ(m.transcripts().size(), 1);
    const Transcript open = m.transcripts().first();
    ASSERT_FALSE(open.isFinal);

    // Pausing marks the open line final in place: same id, speaker, text and time, and no new
    // line.
    run(m.togglePause());
    ASSERT_TRUE(m.paused());
    ASSERT_EQ(m.transcripts().size(), 1);
    EXPECT_EQ(m.transcripts().first(), (Transcript {open.id, open.speaker, open.text, true, open.time}));

    run(m.togglePause());
    // Resuming waits for audio and both channels again, like the start of live().
    ASSERT_TRUE(waitUntil([&] {
        return m.interviewerSpeech().active() && m.candidateSpeech().active() && systemAudio->lastStream()
            && systemAudio->lastStream()->running() && microphone->tapInstalled();
    }));
    say(m, Speaker::candidate, u"I would start with a token bucket"_qs, false);
    ASSERT_FALSE(m.transcripts().last().isFinal);
    const QUuid session = m.sessionID();
    // Ending also finishes the candidate's open line, both in the model and in the interview
    // stored in the account replica.
    run(m.endSession());
    ASSERT_EQ(m.transcripts().size(), 2);
    for (const Transcript &line : m.transcripts())
        EXPECT_TRUE(line.isFinal) << line.text.toStdString();
    AccountReplica replica = sharedAccount->replica();
    const SyncedInterview *stored = replica.findInterview(session);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->record.content.conversation.size(), 2);
    for (const Transcript &line : stored->record.content.conversation)
        EXPECT_TRUE(line.isFinal) << line.text.toStdString();

    // Once ended, a late line of a channel is still dropped.
    m.interviewerSpeech().onTranscript(Transcript {u"late"_qs, Speaker::interviewer, u"After the end"_qs, true, 1});
    EXPECT_EQ(m.transcripts().size(), 2);
}

} // namespace session_scripted_interview_test
