/*
 * Tests the live input loop as the session model drives it. Microphone, system audio, speech
 * recognisers and screen capture connect and report status, are retried every few seconds on
 * failure, and stop on pause or end; a silent microphone is restarted. The harness fakes let a
 * test make an input fail, hold a call or deliver audio. advance moves the manual clock in 0.25 s
 * steps with a short event pump after each, so timed retries get to run. Other tests cover setup
 * runs of the screen access check, turning screen capture off mid-session, login loss, and the
 * cloud connection check, including an account change while its body is built on a worker.
 */
#include "SessionHarness.h"

#include "app/capture/SpeechChannel.h"
#include "core/async/PromptWorkers.h"
#include "support/FakeModelService.h"
#include "support/HeldThreadPool.h"

#include <QCoreApplication>

using namespace brivane;
using namespace brivane::test;

namespace session_model_inputs_test {

class SessionInputs : public SessionHarness
{
protected:
    // Every test starts with one 1920×1080 display, so system audio and screen have a display
    // unless a test removes it.
    SessionInputs()
    {
        ShareableContent content;
        content.displays = {ShareableDisplay {1, QSizeF(1920, 1080), 1}};
        screenSource->setContent(content);
    }

    // Moves the manual clock, letting each woken task run.
    void advance(double seconds)
    {
        // Steps in 0.25 s until within 1e-9 of the target: advance(5.5) makes 22 steps,
        // advance(11) 44 and advance(15.5) 62.
        for (double passed = 0; passed < seconds - 1e-9; passed += 0.25) {
            clock->advanceSeconds(0.25);
            processEventsFor(std::chrono::milliseconds(2));
        }
    }

    int logLines(const SessionModel &m, const QString &text) const
    {
        // Matches line endings, because diagnostic lines carry a prefix before the message.
        int count = 0;
        for (const QString &line : m.diagnostics())
            count += line.endsWith(text) ? 1 : 0;
        return count;
    }
};

TEST_F(SessionInputs, TheInputLoopConnectsEveryInput)
{
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    ASSERT_TRUE(waitUntil([&] {
        return m.microphoneStatus() == u"Microphone connected"_qs
            && m.meetingStatus() == u"System audio connected · all apps except brivane"_qs;
    }));
    EXPECT_EQ(m.systemSpeechStatus(), u"Ready · waiting for audio"_qs);
    EXPECT_EQ(m.microphoneSpeechStatus(), u"Ready · waiting for audio"_qs);
    EXPECT_TRUE(m.microphoneHealth().connected);
    EXPECT_TRUE(m.meetingHealth().connected);
    EXPECT_TRUE(m.interviewerSpeech().active());
    EXPECT_EQ(logLines(m, u"Microphone connected"_qs), 1);

    // A repetition five seconds later changes nothing and logs nothing.
    advance(5.5);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(logLines(m, u"Microphone connected"_qs), 1);
    EXPECT_EQ(logLines(m, u"System audio connected · all apps except brivane"_qs), 1);

    // Captured audio reaches the session and its recogniser.
    ASSERT_TRUE(microphone->deliver(AudioBuffer::fromFloats(48000, QList<float>(4800, 0.3f))));
    ASSERT_TRUE(waitUntil([&] { return m.micLevel() > 0; }));

    // Ending stops the recogniser, resets the level and disconnects the microphone.
    run(m.endSession());
    EXPECT_FALSE(m.interviewerSpeech().active());
    EXPECT_EQ(m.micLevel(), 0);
    EXPECT_FALSE(m.microphoneHealth().connected);
}

TEST_F(SessionInputs, AFailingMicrophoneIsReportedOnceAndTheSessionGoesOn)
{
    // Every microphone start fails with this error until it is reset.
    microphone->startFailure = MicrophoneError {u"No microphone is connected"_qs};
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    ASSERT_TRUE(waitUntil([&] { return m.microphoneStatus() == u"No microphone is connected"_qs; }));
    ASSERT_TRUE(waitUntil([&] { return m.meetingStatus() == u"System audio connected · all apps except brivane"_qs; }));
    advance(5.5);
    processEventsFor(std::chrono::milliseconds(50));
    // The failure is logged once across all repetitions, and the session stays active.
    EXPECT_EQ(logLines(m, u"Microphone waiting · No microphone is connected"_qs), 1);
    EXPECT_TRUE(m.active());

    // The microphone comes back: the next repetition connects it.
    microphone->startFailure.reset();
    advance(5.5);
    ASSERT_TRUE(waitUntil([&] { return m.microphoneStatus() == u"Microphone connected"_qs; }));
    run(m.endSession());
}

TEST_F(SessionInputs, NoDisplayStopsSystemAudioAndScreen)
{
    // No displays are shareable.
    screenSource->setContent(ShareableContent {});
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    ASSERT_TRUE(waitUntil([&] { return m.meetingStatus() == u"Waiting for a display to connect system audio"_qs; }));
    EXPECT_EQ(m.screenStatus(), u"Waiting for a display · reconnecting automatically"_qs);
    run(m.endSession());
}

TEST_F(SessionInputs, MissingScreenAccessShowsTheHelpText)
{
    // Access is not granted, and asking for it does not grant it.
    screenSource->setGranted(false);
    screenSource->setGrantOnRequest(false);
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    ASSERT_TRUE(waitUntil([&] { return m.meetingStatus() == SessionModel::screenUnavailableHelp; }));
    EXPECT_EQ(m.screenPermissionHelp(), SessionModel::screenUnavailableHelp);
    EXPECT_EQ(m.screenStatus(), u"Waiting for screen access · see Inputs"_qs);
    // Asked once, on the first call only.
    advance(11);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(screenSource->accessRequests(), 1);
    run(m.endSession());

    // Access granted later: the check on activation clears the help.
    screenSource->setGranted(true);
    m.checkScreenPermission();
    EXPECT_TRUE(m.screenPermissionHelp().isEmpty());
    EXPECT_EQ(m.status(), u"Screen access is available · load sources to continue"_qs);
}

TEST_F(SessionInputs, ASetupRunReportsTheDisplayCount)
{
    struct Case {
        int displays;
        ScreenAccessCheck::State state;
        QString status;
    };
    for (const Case &c : {Case {2, ScreenAccessCheck::State::ready, u"Screen access ready"_qs},
             Case {0, ScreenAccessCheck::State::failed, u"Could not verify screen access"_qs}}) {
        // The source check returns the case's display count. 2 gives ready with that count, while
        // 0 fails with the no-display error.
        captureSourceCheck
            = [displays = c.displays]() -> QCoro::Task<std::expected<int, AppError>> { co_return displays; };
        SessionModel &m = makeModel(false);
        run(m.refreshSources());
        EXPECT_EQ(m.screenAccessCheck().state(), c.state);
        EXPECT_EQ(m.status(), c.status);
        EXPECT_FALSE(m.busy());
        if (c.displays == 0)
            EXPECT_EQ(m.errorMessage(),
                u"No display is available for capture. Check your connected display and try again."_qs);
        else
            EXPECT_EQ(m.screenAccessCheck().displays(), 2);
    }
}

TEST_F(SessionInputs, ACancelledSetupRunEndsNotBusy)
{
    // Holds the content request so the refresh stays in progress.
    screenSource->holdContent(true);
    SessionModel &m = makeModel(false);
    bool finished = false;
    // The closure must outlive the coroutine, which reads its captures.
    const auto refreshingBody = [&]() -> QCoro::Task<void> {
        auto inner = m.refreshSources();
        co_await std::move(inner);
        finished = true;
    };
    auto refreshing = refreshingBody();
    ASSERT_TRUE(waitUntil([&] { return screenSource->contentRequests() == 1; }));
    EXPECT_TRUE(m.busy());
    // Starts are refused while the check runs.
    run(m.startLive(false));
    EXPECT_FALSE(m.active());

    // Cancelling completes the held refresh, so finished becomes true.
    run(m.cancelSetup());
    EXPECT_TRUE(finished);
    EXPECT_FALSE(m.busy());
    EXPECT_EQ(m.screenAccessCheck().state(), ScreenAccessCheck::State::cancelled);
    EXPECT_EQ(m.status(), u"Screen access check cancelled"_qs);
    EXPECT_TRUE(m.setupProgress().isEmpty());
    // Releases the held request so the fake is not left waiting.
    screenSource->release();
}

TEST_F(SessionInputs, SwitchingScreenCaptureOffClearsTheScreenAndRedoesTheAnswer)
{
    storeCredential(credentialFor(alice));
    inputOperations = QList<LiveInputLoop::Operation> {};
    SessionModel &m = makeModel();
    settleAccount();
    run(m.startLive(false));
    // Delivers a screen reading straight to the screen component, which schedules a debounced
    // answer.
    m.screen().onObservation(
        ScreenObservation {u"Design a rate limiter for an API"_qs, std::nullopt, u"id-1"_qs, false, std::nullopt});
    ASSERT_EQ(m.latestScreen(), u"Design a rate limiter for an API"_qs);
    ASSERT_TRUE(SessionModelProbe::debouncePending(m));
    // Switching capture off must raise the gate revision by exactly one.
    const qint64 revision = SessionModelProbe::gate(m).revision();

    Settings settings = m.settings();
    settings.setScreenCaptureEnabled(false);
    m.setSettings(settings);
    EXPECT_TRUE(m.latestScreen().isEmpty());
    EXPECT_EQ(m.screenStatus(), u"Screen capture off"_qs);
    EXPECT_EQ(SessionModelProbe::gate(m).revision(), revision + 1);
    // The answer is asked again without the screen.
    EXPECT_TRUE(SessionModelProbe::debouncePending(m));
    EXPECT_EQ(logLines(m, u"Screen capture disabled · system audio continues"_qs), 1);
    run(m.endSession());

    // Idle: switching on only sets the status.
    settings.setScreenCaptureEnabled(true);
    m.setSettings(settings);
    EXPECT_EQ(m.screenStatus(), u"Waiting for screen content…"_qs);
    EXPECT_EQ(logLines(m, u"Screen capture enabled"_qs), 0);
}

TEST_F(SessionInputs, LoginLossEndsTheRunningSession)
{
    storeCredential(credentialFor(alice));
    inputOperations = QList<LiveInputLoop::Operation> {};
    SessionModel &m = makeModel();
    settleAccount();
    run(m.startLive(false));
    ASSERT_TRUE(m.active());
    // The session ends asynchronously, so the test waits until it is neither active nor ending.
    SessionModelProbe::loginRequired(m);
    ASSERT_TRUE(waitUntil([&] { return !m.active() && !m.endingSession(); }));
    EXPECT_EQ(m.status(), u"Session ended · export available"_qs);
}

TEST_F(SessionInputs, AnUnconfirmedCaptureStopStillPausesAndEnds)
{
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    ASSERT_TRUE(waitUntil([&] { return m.meetingStatus() == u"System audio connected · all apps except brivane"_qs; }));
    ASSERT_NE(systemAudio->lastStream(), nullptr);
    // The stream's stop is never confirmed.
    systemAudio->lastStream()->holdStop = true;

    bool paused = false;
    // The closure must outlive the coroutine, which reads its captures.
    const auto pausingBody = [&]() -> QCoro::Task<void> {
        auto inner = m.togglePause();
        co_await std::move(inner);
        paused = true;
    };
    auto pausing = pausingBody();
    // Waits until the stop was called once.
    ASSERT_TRUE(waitUntil([&] { return systemAudio->lastStream()->stopCalls() == 1; }));
    EXPECT_TRUE(m.busy());
    // A second toggle meanwhile is refused.
    run(m.togglePause());
    EXPECT_TRUE(m.paused());
    // Up to 20 steps of 0.25 s, or 5 s of session time, for the pause to give up waiting and
    // finish.
    for (int i = 0; i < 20 && !paused; ++i)
        advance(0.25);
    ASSERT_TRUE(paused);
    EXPECT_FALSE(m.busy());
    EXPECT_EQ(m.status(), u"Paused · capture stop unconfirmed"_qs);
    EXPECT_EQ(m.errorMessage(), SessionModel::captureStopUnconfirmedText);

    bool ended = false;
    // The closure must outlive the coroutine, which reads its captures.
    const auto endingBody = [&]() -> QCoro::Task<void> {
        auto inner = m.endSession();
        co_await std::move(inner);
        ended = true;
    };
    auto ending = endingBody();
    // Ending gets up to 40 steps, or 10 s.
    for (int i = 0; i < 40 && !ended; ++i)
        advance(0.25);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(m.active());
    EXPECT_TRUE(m.status().startsWith(u"Session ended · "_qs));
    // Releases the held stop so the stream can finish.
    systemAudio->lastStream()->releaseStop();
}

TEST_F(SessionInputs, AStalledMicrophoneIsRestarted)
{
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    ASSERT_TRUE(waitUntil([&] { return m.microphoneStatus() == u"Microphone connected"_qs; }));
    ASSERT_TRUE(microphone->deliver(AudioBuffer::fromFloats(48000, QList<float>(4800, 0.3f))));
    ASSERT_TRUE(waitUntil([&] { return m.microphoneHealth().lastSignal.has_value(); }));
    // Connected but silent: no packet for more than 10 s of session time.
    advance(15.5);
    ASSERT_TRUE(waitUntil([&] { return logLines(m, u"Microphone connected"_qs) == 2; }));
    EXPECT_TRUE(m.microphoneHealth().connected);
    EXPECT_FALSE(m.microphoneHealth().lastSignal.has_value());
    run(m.endSession());
}

TEST_F(SessionInputs, AnInputOperationResumedAfterTheEndChangesNothing)
{
    // The first calls wait on the permission prompts.
    permissions->microphone = MediaAuthorization::NotDetermined;
    permissions->speech = MediaAuthorization::NotDetermined;
    permissions->holdRequests = true;
    screenSource->holdContent(true);
    SessionModel &m = makeModel(false);
    run(m.startLive(false));
    ASSERT_TRUE(waitUntil([&] { return permissions->microphonePrompts() == 1; }));
    run(m.endSession());
    const QStringList log = m.diagnostics();
    EXPECT_EQ(permissions->microphonePrompts(), 1);
    // Operations released after the end must not change statuses, start the microphone, open
    // streams or log anything.
    permissions->releaseRequests();
    screenSource->release();
    processEventsFor(std::chrono::milliseconds(100));
    // The statuses keep the in-progress text they had before the end.
    EXPECT_EQ(m.microphoneStatus(), u"Connecting microphone…"_qs);
    EXPECT_EQ(m.systemSpeechStatus(), u"Preparing speech recognition…"_qs);
    EXPECT_EQ(m.meetingStatus(), u"Waiting for system audio…"_qs);
    EXPECT_FALSE(microphone->running());
    EXPECT_TRUE(systemAudio->streams().isEmpty());
    EXPECT_EQ(m.diagnostics(), log) << m.diagnostics().last().toStdString();
}

TEST_F(SessionInputs, TheCloudCheckVerifiesTheQuickModel)
{
    // A guest has nothing to check.
    SessionModel &guest = makeModel(false);
    // A guest has no account, so the check leaves the status unchanged.
    run(guest.testConnection());
    EXPECT_EQ(guest.connectionStatus(), u"Not checked"_qs);
    model.reset();

    FakeModelService service(server);
    storeCredential(credentialFor(alice));
    SessionModel &m = makeModel();
    settleAccount();
    // Only one answer is queued, so the second check below does not get a ready reply.
    service.enqueueAnswer(u"connection_check"_qs, QJsonObject {{u"status"_qs, u"ready"_qs}});
    run(m.testConnection());
    ASSERT_EQ(service.payloads(u"connection_check"_qs).size(), 1);
    // Without model preferences in the replica, the default quick model.
    EXPECT_EQ(service.payloads(u"connection_check"_qs).first()["model"].toString(), u"gpt-6.1-sol"_qs);
    EXPECT_EQ(m.connectionStatus(), u"Connected · cloud AI · gpt-6.1-sol"_qs);
    EXPECT_FALSE(m.testingConnection());

    // A failing check shows the error's text and logs it.
    run(m.testConnection());
    EXPECT_FALSE(m.connectionStatus().startsWith(u"Connected"_qs));
    // The failure is logged as the prefix plus the status text, once.
    EXPECT_EQ(logLines(m, u"Cloud connection check: "_qs + m.connectionStatus()), 1);
}

// The check's body is made on a worker; an account that changed meanwhile is not asked for.
TEST_F(SessionInputs, ACloudCheckOverAnAccountChangeSendsNothing)
{
    FakeModelService service(server);
    storeCredential(credentialFor(alice));
    SessionModel &m = makeModel();
    settleAccount();
    service.enqueueAnswer(u"connection_check"_qs, QJsonObject {{u"status"_qs, u"ready"_qs}});
    // Holding the worker pool keeps the body from being built until release, so the sign-out
    // happens first.
    HeldThreadPool held(PromptWorkers::pool());
    ASSERT_TRUE(held.holding());
    auto checking = m.testConnection();
    run(sharedAccount->signOut());
    ASSERT_FALSE(sharedAccount->user());
    held.release();
    run(std::move(checking));
    // Neither a response call nor a count call reached the service.
    EXPECT_EQ(service.responseCalls() + service.countCalls(), 0);
    EXPECT_EQ(m.connectionStatus(), u"Not checked"_qs);
    EXPECT_FALSE(m.testingConnection());
}

} // namespace session_model_inputs_test
