/*
 * Unit tests of AudioCapture against fakes: a ManualClock drives its time limits, and fake system
 * and microphone sources record each call and can be made to fail or hold a start or stop. Fake
 * permissions answer the prompts. SetUp builds a capture that collects the speaker of each
 * delivered buffer and each error text. Tests run its coroutines through runTask and deliver audio
 * from separate threads, as real sources do. Holds and Gates keep a fake blocked while the clock
 * passes a limit, then release it so late completions can be checked.
 */
#include "app/capture/AudioCapture.h"

#include "core/async/ManualClock.h"
#include "platform/audio/FakeMicrophoneSource.h"
#include "platform/audio/FakeSystemAudioSource.h"
#include "platform/system/FakeMediaPermissions.h"

#include "support/AsyncTest.h"

#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace brivane {
namespace audio_capture_test {

// 480 frames at 48 kHz is 10 ms of constant 0.1 samples; the microphone tests pass 2048 to match
// the tap size the fake records.
AudioBuffer tone(qsizetype frames = 480) { return AudioBuffer::fromFloats(48000, QList<float>(frames, 0.1f)); }

// A gate a fake blocks on from its own thread until the test opens it.
struct Gate {
    // Started in the constructor, so the future stays unfinished and every wait blocks until open
    // finishes it.
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    Gate() { promise.start(); }
    // Opening on destruction releases a thread still blocked in wait when a test ends early on a
    // failed assertion.
    ~Gate() { open(); }
    void open()
    {
        // The check lets open be called more than once, by the test and then by the destructor,
        // while finishing the promise only once.
        if (!future.isFinished())
            promise.finish();
    }
    // The copy shares the same state, which lets this const method call waitForFinished.
    void wait() const { QFuture<void>(future).waitForFinished(); }
};

class AudioCaptureTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeSystemAudioSource> system = std::make_shared<FakeSystemAudioSource>();
    std::shared_ptr<FakeMicrophoneSource> microphone = std::make_shared<FakeMicrophoneSource>();
    std::shared_ptr<FakeMediaPermissions> permissions = std::make_shared<FakeMediaPermissions>();
    // Held by pointer so SetUp can rebuild it with fresh fakes, as the permission tests do per
    // case.
    std::unique_ptr<AudioCapture> capture;
    QList<Speaker> delivered;
    QStringList errors;

    void SetUp() override
    {
        capture = std::make_unique<AudioCapture>(AudioCapture::Services{system, microphone, permissions, clock});
        capture->onAudio = [this](Speaker speaker, const AudioBuffer &) { delivered.append(speaker); };
        capture->onError = [this](const QString &text) { errors.append(text); };
    }
    void TearDown() override
    {
        // Cleared first because tests install handlers capturing their own locals, such as a Gate,
        // which are gone by now while the capture's teardown may still stop the microphone.
        microphone->onEvent = nullptr;
        capture.reset();
    }

    // Blocks of audio arrive on a capture thread of their own.
    static void fromAnotherThread(const std::function<void()> &deliver)
    {
        // Joined at once, so the delivery has happened on that thread before the test goes on; the
        // capture still has to hand it over, hence the waits.
        std::thread thread(deliver);
        thread.join();
    }

    std::expected<void, AudioCaptureError> startMeeting(QList<quint32> displays)
    {
        // value() throws if runTask gave up without a result, which fails the test instead of
        // reading an empty optional.
        return test::runTask(capture->startMeeting(std::move(displays))).value();
    }

    static QString text(const std::expected<void, AudioCaptureError> &result)
    {
        // Empty on success, so one string comparison covers both outcomes.
        return result ? QString() : result.error().description();
    }
};

// Of displays 3 and 5 the first listed is used, as the display ID of 3 shows.
TEST_F(AudioCaptureTest, SystemAudioRunsForTheChosenDisplayAndDeliversTheInterviewer)
{
    ASSERT_TRUE(startMeeting({3, 5}).has_value());
    EXPECT_TRUE(capture->meetingRunning());
    EXPECT_EQ(capture->meetingDisplayID(), 3u);
    auto stream = system->lastStream();
    fromAnotherThread([&] { stream->deliver(tone()); });
    ASSERT_TRUE(test::waitUntil([&] { return !delivered.isEmpty(); }));
    EXPECT_EQ(delivered, QList{Speaker::interviewer});

    // Asked again while the display is still there: nothing changes.
    ASSERT_TRUE(startMeeting({5, 3}).has_value());
    // Because 3 is still among the displays, no second stream is made and the running one is
    // neither restarted nor stopped.
    EXPECT_EQ(system->streams().size(), 1);
    EXPECT_EQ(stream->startCalls(), 1);
    EXPECT_EQ(stream->stopCalls(), 0);
}

TEST_F(AudioCaptureTest, AnotherDisplayStopsTheOldStreamFirst)
{
    // The second start lists only 5, so the stream for 3 has to be stopped before the new one
    // starts.
    ASSERT_TRUE(startMeeting({3, 5}).has_value());
    const auto first = system->lastStream();
    ASSERT_TRUE(startMeeting({5}).has_value());
    ASSERT_EQ(system->streams().size(), 2);
    EXPECT_EQ(first->completedStops(), 1);
    EXPECT_EQ(capture->meetingDisplayID(), 5u);

    // The old stream's late audio is dropped.
    fromAnotherThread([&] { first->deliver(tone()); });
    // Gives queued deliveries time to arrive, so a dropped buffer would have shown in delivered by
    // now.
    test::processEventsFor(20ms);
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(AudioCaptureTest, WithoutADisplayNoStreamIsCreated)
{
    // An empty display list ends the start with this message before any stream is asked for.
    EXPECT_EQ(text(startMeeting({})), QStringLiteral("Waiting for a display to connect system audio."));
    EXPECT_TRUE(system->streams().isEmpty());
    EXPECT_FALSE(capture->meetingRunning());
    EXPECT_FALSE(capture->meetingDisplayID().has_value());
}

TEST_F(AudioCaptureTest, AStreamThatFailsToStartIsStoppedAndItsErrorPassedOn)
{
    // configure runs on each stream the fake creates, so every start in this test fails.
    system->configure = [](FakeSystemAudioStream &stream) {
        stream.startFailure = SystemAudioError{-3801, QStringLiteral("Capture was declined.")};
    };
    const auto result = startMeeting({1});
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(result.error().is<SystemAudioError>());
    EXPECT_EQ(result.error().as<SystemAudioError>()->code, -3801);
    EXPECT_FALSE(capture->meetingRunning());
    // Even a stream whose start failed gets exactly one stop.
    EXPECT_EQ(system->lastStream()->stopCalls(), 1);
}

TEST_F(AudioCaptureTest, AFailedStartDoesNotBlockLaterStarts)
{
    // The clean-up stop of a stream that never ran reports "not running": that counts as
    // stopped, so the stop is confirmed and the next start goes ahead.
    bool failFirst = true;
    // exchange returns true only on the first stream, so just the first start fails and the retry
    // succeeds.
    system->configure = [&failFirst](FakeSystemAudioStream &stream) {
        if (std::exchange(failFirst, false))
            stream.startFailure = SystemAudioError{-3801, QStringLiteral("Capture was declined.")};
    };
    ASSERT_FALSE(startMeeting({1}).has_value());
    EXPECT_EQ(system->lastStream()->completedStops(), 1);
    EXPECT_TRUE(test::runTask(capture->stopMeeting()).value());

    const auto restarted = startMeeting({1});
    ASSERT_TRUE(restarted.has_value()) << text(restarted).toStdString();
    EXPECT_TRUE(capture->meetingRunning());
    EXPECT_EQ(system->streams().size(), 2);
}

TEST_F(AudioCaptureTest, AStartLongerThanItsLimitIsStoppedAndStoppedAgainWhenItCompletes)
{
    system->configure = [](FakeSystemAudioStream &stream) { stream.holdStart = true; };
    // The start is held, so the task is pending while the clock passes its limit.
    auto starting = capture->startMeeting({1});
    // 15 s is enough to pass the start's time limit, as the error below shows.
    clock->advance(15s);
    const auto result = test::runTask(std::move(starting));
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().description(),
              QStringLiteral("System audio capture did not respond in time. Check the system permission dialog or the "
                             "system settings, then retry."));
    EXPECT_FALSE(capture->meetingRunning());
    const auto stream = system->lastStream();
    // One stop so far, sent when the limit passed; the release below makes the late start finish,
    // which must bring a second one.
    EXPECT_EQ(stream->stopCalls(), 1);

    // The late start completes: its capture is stopped once more.
    stream->releaseStart();
    ASSERT_TRUE(test::waitUntil([&] { return stream->stopCalls() == 2; }));
    EXPECT_FALSE(stream->running());
}

TEST_F(AudioCaptureTest, AStreamThatStopsByItselfIsReportedAndNeedsNoStop)
{
    ASSERT_TRUE(startMeeting({1}).has_value());
    const auto stream = system->lastStream();
    // The stream ends on its own thread with an error that the capture reports as a message
    // carrying the code and clears the meeting.
    fromAnotherThread([&] { stream->stopByItself({-3801, QStringLiteral("Declined")}); });
    ASSERT_TRUE(test::waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{"System audio stopped (-3801). Will reconnect automatically."});
    EXPECT_FALSE(capture->meetingRunning());
    EXPECT_FALSE(capture->meetingDisplayID().has_value());

    // A stream that already stopped counts as stopped: stopMeeting returns true without calling
    // stop on it.
    EXPECT_EQ(test::runTask(capture->stopMeeting()), true);
    EXPECT_EQ(stream->stopCalls(), 0);
}

TEST_F(AudioCaptureTest, AnUnconfirmedStopBlocksRestartsUntilItCompletes)
{
    system->configure = [](FakeSystemAudioStream &stream) { stream.holdStop = true; };
    ASSERT_TRUE(startMeeting({1}).has_value());
    const auto stream = system->lastStream();
    auto stopping = capture->stopMeeting();
    // With the stop held, 3 s passes its limit and stopMeeting answers false.
    clock->advance(3s);
    EXPECT_EQ(test::runTask(std::move(stopping)), false);

    // While the stop is unconfirmed, a start is refused without creating a stream.
    EXPECT_EQ(text(startMeeting({1})),
              QStringLiteral("System audio stop is unconfirmed. Quit and reopen brivane to reconnect safely."));
    EXPECT_EQ(system->streams().size(), 1);

    stream->releaseStop();
    ASSERT_TRUE(test::waitUntil([&] { return stream->completedStops() == 1; }));
    // The late success confirms the stop; asking again answers from the confirmation alone.
    ASSERT_TRUE(test::waitUntil([&] { return test::runTask(capture->stopMeeting()).value_or(false); }));
    // Cleared so the next stream does not hold its stop too.
    system->configure = nullptr;
    EXPECT_TRUE(startMeeting({1}).has_value());
    EXPECT_EQ(system->streams().size(), 2);
}

TEST_F(AudioCaptureTest, AudioArrivingAfterAStopIsNeverDelivered)
{
    ASSERT_TRUE(startMeeting({1}).has_value());
    ASSERT_TRUE(test::runTask(capture->startMicrophone()).value().has_value());
    const auto stream = system->lastStream();
    // Both arrive on their threads; the stops happen before the GUI thread sees them.
    fromAnotherThread([&] {
        stream->deliver(tone());
        microphone->deliver(tone(2048));
    });
    // Both buffers were handed over on their threads but not yet taken on the GUI thread; stopping
    // now must discard them.
    EXPECT_EQ(test::runTask(capture->stop()), true);
    test::processEventsFor(20ms);
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(AudioCaptureTest, TheMicrophoneStartsOnceAndDeliversCopiesAsTheCandidate)
{
    ASSERT_TRUE(test::runTask(capture->startMicrophone()).value().has_value());
    EXPECT_TRUE(capture->microphoneRunning());
    ASSERT_TRUE(test::runTask(capture->startMicrophone()).value().has_value());
    // The second start adds no events: the engine is created and started once.
    EXPECT_EQ(microphone->events(), (QStringList{"create", "inputFormat", "outputFormat", "installTap 2048", "start"}));

    fromAnotherThread([&] { EXPECT_TRUE(microphone->deliver(tone(2048))); });
    ASSERT_TRUE(test::waitUntil([&] { return !delivered.isEmpty(); }));
    EXPECT_EQ(delivered, QList{Speaker::candidate});

    EXPECT_EQ(test::runTask(capture->stopMicrophone()), true);
    EXPECT_FALSE(capture->microphoneRunning());
    // mid(5) skips the five start events, leaving the stop in reverse order of setup.
    EXPECT_EQ(microphone->events().mid(5), (QStringList{"stop", "removeTap", "destroy"}));
}

TEST_F(AudioCaptureTest, AMicrophoneWithoutAUsableFormatLeavesNothingOpen)
{
    struct Case {
        AudioFormat input;
        AudioFormat output;
    };
    // Each case makes one format unusable by a zero rate or a zero channel count, first on the
    // input side, then on the output side.
    const AudioFormat usable{48000, 1, AudioSampleFormat::Float32, true};
    const Case cases[] = {
        {{0, 1, AudioSampleFormat::Float32, true}, usable},
        {{48000, 0, AudioSampleFormat::Float32, true}, usable},
        {usable, {0, 1, AudioSampleFormat::Float32, true}},
        {usable, {48000, 0, AudioSampleFormat::Float32, true}},
    };
    for (const Case &c : cases) {
        microphone->inputFormat = c.input;
        microphone->outputFormat = c.output;
        const auto result = test::runTask(capture->startMicrophone()).value();
        EXPECT_EQ(text(result), QStringLiteral("Waiting for a microphone. Connect an input or choose one in the "
                                               "system's sound settings; brivane will retry automatically."));
        EXPECT_FALSE(capture->microphoneRunning());
        // Events pile up across cases, so the last one shows each case ended destroyed, and the
        // whole history never shows a tap installed.
        EXPECT_EQ(microphone->events().last(), QStringLiteral("destroy"));
        EXPECT_FALSE(microphone->events().contains(QStringLiteral("installTap 2048")));
    }
}

TEST_F(AudioCaptureTest, AMicrophoneEngineThatFailsPassesItsErrorOn)
{
    microphone->startFailure = MicrophoneError{QStringLiteral("Device busy.")};
    const auto result = test::runTask(capture->startMicrophone()).value();
    EXPECT_EQ(text(result), QStringLiteral("Device busy."));
    EXPECT_TRUE(result.error().is<MicrophoneError>());
    EXPECT_FALSE(microphone->tapInstalled());
    // mid(4) skips create, both formats and installTap; the failed start is followed by the full
    // clean-up in reverse order.
    EXPECT_EQ(microphone->events().mid(4), (QStringList{"start", "stop", "removeTap", "destroy"}));
}

TEST_F(AudioCaptureTest, AMicrophoneStartPastItsLimitCleansUpAndAsksToRetry)
{
    Gate gate;
    // onEvent runs on the thread driving the fake, so the wait blocks that start while the test
    // thread keeps running.
    microphone->onEvent = [&gate](const QString &event) {
        if (event == QStringLiteral("start"))
            gate.wait(); // the hardware hangs while starting
    };
    auto starting = capture->startMicrophone();
    ASSERT_TRUE(test::waitUntil([&] { return microphone->events().contains(QStringLiteral("start")); }));
    // The clock passes the start's limit while the start is blocked; only then is the gate opened.
    clock->advance(12s);
    gate.open();
    const auto result = test::runTask(std::move(starting)).value();
    EXPECT_EQ(text(result),
              QStringLiteral("Microphone is not ready. Retrying automatically; check the system's sound settings."));
    EXPECT_FALSE(capture->microphoneRunning());
    EXPECT_FALSE(microphone->tapInstalled());
    EXPECT_FALSE(microphone->running());
    EXPECT_TRUE(microphone->events().contains(QStringLiteral("destroy")));
    // Started late: nothing it taps reaches the session.
    EXPECT_FALSE(microphone->deliver(tone(2048)));
}

TEST_F(AudioCaptureTest, ALeaseGivenUpBetweenStepsStopsTheStartBeforeTheHardware)
{
    std::optional<QCoro::Task<bool>> stopping;
    // At installTap the handler runs stopMicrophone on the capture's thread and blocks until it
    // has begun, so the lease is given up between setup steps, before start.
    microphone->onEvent = [this, &stopping](const QString &event) {
        if (event == QStringLiteral("installTap 2048"))
            QMetaObject::invokeMethod(
                capture.get(), [this, &stopping] { stopping = capture->stopMicrophone(); },
                Qt::BlockingQueuedConnection);
    };
    const auto result = test::runTask(capture->startMicrophone()).value();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Cancelled>());
    const QStringList events = microphone->events();
    EXPECT_FALSE(events.contains(QStringLiteral("start")));
    // After create, both formats and installTap come stop, removeTap and destroy, with no start.
    EXPECT_EQ(events.mid(4, 3), (QStringList{"stop", "removeTap", "destroy"}));
    // The stop that gave the lease up ends too, confirmed.
    ASSERT_TRUE(stopping);
    EXPECT_EQ(test::runTask(std::move(*stopping)), true);
}

TEST_F(AudioCaptureTest, AnUnconfirmedMicrophoneStopBlocksItForTheRestOfTheProcess)
{
    ASSERT_TRUE(test::runTask(capture->startMicrophone()).value().has_value());
    Gate gate;
    microphone->onEvent = [&gate](const QString &event) {
        if (event == QStringLiteral("stop"))
            gate.wait();
    };
    auto stopping = capture->stopMicrophone();
    ASSERT_TRUE(test::waitUntil([&] { return microphone->events().contains(QStringLiteral("stop")); }));
    // 3 s passes the stop's limit while the stop is held by the gate.
    clock->advance(3s);
    EXPECT_EQ(test::runTask(std::move(stopping)), false);
    gate.open();
    microphone->onEvent = nullptr;
    // The late stop finishes the clean-up down to destroy.
    ASSERT_TRUE(test::waitUntil([&] { return microphone->events().last() == QStringLiteral("destroy"); }));

    // Even after the hardware stopped, the capture keeps refusing: the unconfirmed stop blocks the
    // microphone until the process ends.
    EXPECT_EQ(text(test::runTask(capture->startMicrophone()).value()),
              QStringLiteral("Microphone stop is unconfirmed. Quit and reopen brivane to reconnect safely."));
    EXPECT_EQ(test::runTask(capture->stopMicrophone()), false);
}

// One permission check: the current status, whether a prompt may be shown, how the prompt is
// answered, the message expected and the number of prompts shown.
struct PermissionCase {
    MediaAuthorization status;
    bool allowPrompt;
    bool promptGrants;
    const char *expected; // empty: granted
    int prompts;
};

TEST_F(AudioCaptureTest, MicrophonePermission)
{
    const PermissionCase cases[] = {
        {MediaAuthorization::Authorized, true, true, "", 0},
        {MediaAuthorization::NotDetermined, true, true, "", 1},
        {MediaAuthorization::NotDetermined, true, false,
         "Microphone access is off. Enable it in System Settings → Privacy & Security → Microphone.", 1},
        {MediaAuthorization::NotDetermined, false, true,
         "Waiting for microphone permission in System Settings → Privacy & Security → Microphone.", 0},
        {MediaAuthorization::Denied, true, true,
         "Waiting for microphone permission in System Settings → Privacy & Security → Microphone.", 0},
        {MediaAuthorization::Restricted, true, true,
         "Waiting for microphone permission in System Settings → Privacy & Security → Microphone.", 0},
    };
    for (const PermissionCase &c : cases) {
        // A fresh fake and a rebuilt capture per case, so prompt counts start at zero.
        permissions = std::make_shared<FakeMediaPermissions>();
        SetUp();
        permissions->microphone = c.status;
        permissions->microphonePromptGrants = c.promptGrants;
        const auto result = test::runTask(capture->requestMicrophonePermission(c.allowPrompt)).value();
        EXPECT_EQ(text(result), QString::fromUtf8(c.expected));
        EXPECT_EQ(permissions->microphonePrompts(), c.prompts);
    }
}

TEST_F(AudioCaptureTest, SpeechPermission)
{
    const char *waiting
        = "Waiting for Speech Recognition permission in System Settings → Privacy & Security → Speech Recognition.";
    const PermissionCase cases[] = {
        {MediaAuthorization::Authorized, false, true, "", 0},
        {MediaAuthorization::NotDetermined, true, true, "", 1},
        {MediaAuthorization::NotDetermined, true, false, waiting, 1},
        {MediaAuthorization::NotDetermined, false, true, waiting, 0},
        {MediaAuthorization::Denied, true, true, waiting, 0},
    };
    for (const PermissionCase &c : cases) {
        permissions = std::make_shared<FakeMediaPermissions>();
        SetUp();
        permissions->speech = c.status;
        // The boolean becomes the speech prompt's answer: granted maps to Authorized, refused to
        // Denied.
        permissions->speechPromptAnswer = c.promptGrants ? MediaAuthorization::Authorized : MediaAuthorization::Denied;
        const auto result = test::runTask(capture->requestSpeechPermission(c.allowPrompt)).value();
        EXPECT_EQ(text(result), QString::fromUtf8(c.expected));
        EXPECT_EQ(permissions->speechPrompts(), c.prompts);
    }
}

TEST_F(AudioCaptureTest, AnUnansweredPromptTimesOutNamingIt)
{
    permissions->microphone = MediaAuthorization::NotDetermined;
    permissions->speech = MediaAuthorization::NotDetermined;
    // Held prompts never answer on their own, so only the time limits can end these requests.
    permissions->holdRequests = true;
    auto microphoneAsked = capture->requestMicrophonePermission(true);
    auto speechAsked = capture->requestSpeechPermission(true);
    // 60 s passes both prompts' limits, each error naming its prompt.
    clock->advance(60s);
    const auto microphoneResult = test::runTask(std::move(microphoneAsked)).value();
    const auto speechResult = test::runTask(std::move(speechAsked)).value();
    ASSERT_FALSE(microphoneResult.has_value());
    ASSERT_FALSE(speechResult.has_value());
    EXPECT_EQ(microphoneResult.error().as<DeadlineError>()->label, QStringLiteral("Microphone permission"));
    EXPECT_EQ(speechResult.error().as<DeadlineError>()->label, QStringLiteral("Speech Recognition permission"));
    // Released so the held requests do not outlast the test.
    permissions->releaseRequests();
}

} // namespace
} // namespace brivane
