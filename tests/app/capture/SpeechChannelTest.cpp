#include "app/capture/SpeechChannel.h"

#include "core/async/ManualClock.h"
#include "platform/speech/FakeSpeechRecognitionService.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace brivane {
namespace speech_channel_test {

const QString decodeFailure = QStringLiteral("Speech recognition failed (pocketsphinx / 3): The recogniser could not decode.");

SpeechRecognizerError recogniserError(const QString &domain = QStringLiteral("pocketsphinx"), qint64 code = 3)
{
    return {domain, code, QStringLiteral("The recogniser could not decode."), {}};
}

SpeechRecognitionUpdate result(const QString &text, bool final = false, double start = 0)
{
    SpeechRecognitionUpdate update{text, {}, final};
    qsizetype at = 0;
    double time = start;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        at = text.indexOf(word, at);
        update.words.append({time, 0.4, {at, word.size()}});
        at += word.size();
        time += 0.5;
    }
    return update;
}

class SpeechChannelTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeSpeechRecognitionService> service = std::make_shared<FakeSpeechRecognitionService>();
    SpeechChannel channel{Speaker::interviewer, service, {clock, clock->wallClock()}};
    QList<Transcript> transcripts;
    QStringList errors;

    void SetUp() override
    {
        channel.onTranscript = [this](const Transcript &transcript) { transcripts.append(transcript); };
        channel.onError = [this](const QString &text) { errors.append(text); };
        ASSERT_TRUE(channel.start(QStringLiteral("en-US"), false, clock->wallNow()).has_value());
    }

    // One buffer of audio arriving now; with `elapse`, time moves on by its length.
    void feed(double seconds, float level, bool elapse = true)
    {
        channel.append(AudioBuffer::fromFloats(16000, QList<float>(qsizetype(seconds * 16000), level)));
        if (elapse)
            clock->advanceSeconds(seconds);
    }
    void silence(double seconds, bool elapse = true) { feed(seconds, 0.0f, elapse); }
    void sound(double seconds, bool elapse = true) { feed(seconds, 0.1f, elapse); }

    std::shared_ptr<FakeSpeechSession> session(qsizetype index) const { return service->sessions().value(index); }
};

TEST_F(SpeechChannelTest, SilenceNeverOpensARequestAndKeepsOnlyThePreRoll)
{
    for (int i = 0; i < 30; ++i)
        silence(0.1);
    EXPECT_TRUE(service->sessions().isEmpty());
    EXPECT_EQ(channel.pending().packets.size(), 3);
    EXPECT_LE(channel.pending().duration, 0.35);

    silence(1.0); // a single longer buffer stays whole
    EXPECT_EQ(channel.pending().packets.size(), 1);
    EXPECT_TRUE(service->sessions().isEmpty());
}

TEST_F(SpeechChannelTest, TheFirstSoundOpensARequestWithThePreRollBeforeIt)
{
    for (int i = 0; i < 10; ++i)
        silence(0.1); // 0.0 … 0.9
    sound(0.1);       // at 1.0
    ASSERT_EQ(service->sessions().size(), 1);
    EXPECT_EQ(session(0)->buffers().size(), 3);
    EXPECT_NEAR(session(0)->seconds(), 0.3, 1e-9);
    EXPECT_TRUE(channel.pending().isEmpty());

    sound(0.1); // straight to the open request
    EXPECT_EQ(session(0)->buffers().size(), 4);

    // The segment's times count from its oldest held audio (0.8 s).
    session(0)->respond(result(QStringLiteral("hello there"), false, 0.25));
    ASSERT_EQ(transcripts.size(), 1);
    EXPECT_NEAR(transcripts[0].time, 1.05, 1e-9);
    EXPECT_EQ(transcripts[0].text, QStringLiteral("hello there"));
    EXPECT_EQ(transcripts[0].speaker, Speaker::interviewer);
    EXPECT_FALSE(transcripts[0].isFinal);
}

TEST_F(SpeechChannelTest, RequestsRotateAfterFiftySecondsAndReplayWhatArrivedMeanwhile)
{
    sound(0.5);
    session(0)->respond(result(QStringLiteral("first question")));
    while (!session(0)->finished())
        sound(0.5);
    EXPECT_TRUE(channel.draining());
    const qsizetype fed = session(0)->buffers().size();
    sound(0.5);
    sound(0.5);
    EXPECT_EQ(session(0)->buffers().size(), fed); // held while the final result is awaited

    session(0)->respond(result(QStringLiteral("first question asked"), true));
    EXPECT_EQ(transcripts.last().text, QStringLiteral("first question asked"));
    EXPECT_TRUE(transcripts.last().isFinal);
    ASSERT_EQ(service->sessions().size(), 2);
    EXPECT_EQ(session(1)->buffers().size(), 2);
    EXPECT_FALSE(channel.draining());

    // No final result within 5 s: the last text stands and a new request begins anyway.
    session(1)->respond(result(QStringLiteral("second")));
    clock->advance(50s);
    EXPECT_TRUE(session(1)->finished());
    sound(1.0);
    clock->advance(3s); // 4 s after the request was told to finish
    EXPECT_TRUE(errors.isEmpty());
    clock->advance(1s);
    EXPECT_EQ(errors, QStringList{"Caption finalization timed out; keeping the last text and continuing."});
    EXPECT_TRUE(session(1)->cancelled());
    EXPECT_EQ(transcripts.last().text, QStringLiteral("second"));
    EXPECT_TRUE(transcripts.last().isFinal);
    ASSERT_EQ(service->sessions().size(), 3);
    EXPECT_EQ(session(2)->buffers().size(), 1);
}

TEST_F(SpeechChannelTest, AudioTheRecogniserEndedBeforeStartsTheNextSegmentAtItsOwnTime)
{
    // A recogniser running behind ends the request at the quiet after the first line while
    // the second line has already been given to it.
    for (int i = 0; i < 3; ++i)
        sound(0.5); // 0.0 … 1.0
    for (int i = 0; i < 4; ++i)
        silence(0.5); // 1.5 … 3.0
    for (int i = 0; i < 2; ++i)
        sound(0.5); // 3.5, 4.0
    ASSERT_EQ(service->sessions().size(), 1);
    session(0)->respond(result(QStringLiteral("first line"), false, 0.2));
    session(0)->leaveUnheard(4); // from 2.5 s on
    session(0)->respond(result(QStringLiteral("first line"), true, 0.2));

    // The quiet it had not heard is handled as any quiet: the next segment starts with the
    // sound at 3.5 s, and its line keeps that place on the session clock.
    ASSERT_EQ(service->sessions().size(), 2);
    EXPECT_TRUE(session(0)->cancelled());
    ASSERT_EQ(session(1)->buffers().size(), 2);
    session(1)->respond(result(QStringLiteral("second line"), true, 0.1));
    ASSERT_EQ(transcripts.size(), 3);
    EXPECT_EQ(transcripts[1].text, QStringLiteral("first line"));
    EXPECT_TRUE(transcripts[1].isFinal);
    EXPECT_NEAR(transcripts[1].time, 0.2, 1e-9);
    EXPECT_EQ(transcripts[2].text, QStringLiteral("second line"));
    EXPECT_TRUE(transcripts[2].isFinal);
    EXPECT_NEAR(transcripts[2].time, 3.6, 1e-9);
    EXPECT_NE(transcripts[2].id, transcripts[1].id);

    // Quiet alone opens nothing; it stays as the pre-roll of the next sound.
    sound(0.5); // 4.5
    silence(0.5);
    silence(0.5);
    ASSERT_EQ(service->sessions().size(), 3);
    session(2)->leaveUnheard(1);
    session(2)->respond(result(QStringLiteral("third"), true));
    EXPECT_EQ(service->sessions().size(), 3);
    EXPECT_FALSE(channel.hasOpenRequest());
    ASSERT_EQ(channel.pending().packets.size(), 1);
    EXPECT_NEAR(channel.pending().packets.first().time, 5.5, 1e-9);

    // While a rotation waits for its final result, what it had not heard comes before what
    // the channel held meanwhile.
    sound(0.5); // 6.0
    sound(0.5);
    channel.rotateSegment();
    sound(0.5); // held at 7.0
    session(3)->leaveUnheard(1);
    session(3)->respond(result(QStringLiteral("fourth"), true));
    ASSERT_EQ(service->sessions().size(), 5);
    ASSERT_EQ(session(4)->buffers().size(), 2);
    session(4)->respond(result(QStringLiteral("fifth"), false, 0.0));
    EXPECT_NEAR(transcripts.last().time, 6.5, 1e-9);
}

TEST_F(SpeechChannelTest, ARecogniserFarBehindSaysWhatWentAndWhatItShortenedKeepsItsTime)
{
    sound(0.5); // 0.0
    sound(0.5);
    ASSERT_EQ(service->sessions().size(), 1);
    // Speech waiting for the recogniser had to go: the user is told, as when held audio goes.
    session(0)->dropOnNextAppend();
    sound(0.5); // 1.0
    EXPECT_EQ(errors, QStringList{"Caption recovery buffer is full; some audio could not be retained."});

    for (int i = 0; i < 4; ++i)
        silence(0.5); // 1.5 … 3.0
    sound(0.5);       // 3.5
    for (int i = 0; i < 3; ++i)
        silence(0.5); // 4.0 … 5.0
    sound(0.5);       // 5.5
    // The recogniser ended the request at the quiet and, of what followed, had left out the
    // quiet at 4.0 and 4.5 s.
    session(0)->leaveUnheard(6, {8, 9});
    session(0)->respond(result(QStringLiteral("first line"), true, 0.2));
    ASSERT_EQ(service->sessions().size(), 2);
    ASSERT_EQ(session(1)->buffers().size(), 3); // from the sound at 3.5 s on
    session(1)->respond(result(QStringLiteral("second line"), false, 0.5));
    EXPECT_EQ(transcripts.last().text, QStringLiteral("second line"));
    EXPECT_NEAR(transcripts.last().time, 4.0, 1e-9);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(SpeechChannelTest, AudioHandedBackTwiceKeepsItsPlaceOnTheSessionClock)
{
    sound(0.5); // 0.0
    // The computer handed the next buffers over a second late, at once: they still follow on.
    clock->advanceSeconds(1.0);
    sound(0.5, false);
    sound(0.5); // both handed over at 1.5 s by the clock; 0.5 and 1.0 s in the stream
    ASSERT_EQ(service->sessions().size(), 1);
    EXPECT_EQ(session(0)->offsets(), (QList<double> {0, 0.5, 1.0}));
    for (int i = 0; i < 6; ++i)
        silence(0.5); // 1.5 … 4.0 in the stream
    for (int i = 0; i < 2; ++i)
        sound(0.5); // 4.5, 5.0
    for (int i = 0; i < 6; ++i)
        silence(0.5); // 5.5 … 8.0
    for (int i = 0; i < 2; ++i)
        sound(0.5); // 8.5, 9.0

    // Far behind, the recogniser ends the request at the first quiet; of what it hands back it
    // had left out the quiet at 3.0 and 3.5 s and at 6.0 and 6.5 s.
    session(0)->leaveUnheard(14, {6, 7, 12, 13});
    session(0)->respond(result(QStringLiteral("first line"), true));
    ASSERT_EQ(service->sessions().size(), 2);
    // The next request starts at the sound at 4.5 s; the gap where quiet was left out stays.
    EXPECT_EQ(session(1)->offsets(), (QList<double> {0, 0.5, 1.0, 2.5, 3.0, 3.5, 4.0, 4.5}));

    // Handed back again from there, the sound at 8.5 s is still at 8.5 s.
    session(1)->leaveUnheard(2);
    session(1)->respond(result(QStringLiteral("second line"), true, 0.1));
    ASSERT_EQ(service->sessions().size(), 3);
    session(2)->respond(result(QStringLiteral("third line"), false, 0.1));
    EXPECT_EQ(transcripts.last().text, QStringLiteral("third line"));
    EXPECT_NEAR(transcripts.last().time, 8.6, 1e-9);
    // What arrives next follows on in the stream.
    sound(0.5);
    EXPECT_EQ(session(2)->offsets(), (QList<double> {0, 0.5, 1.0}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SpeechChannelTest, ARecogniserBehindFinishesInItsOwnTimeAndOnlyOneThatStopsHearingTimesOut)
{
    const QString timedOut = QStringLiteral("Caption finalization timed out; keeping the last text and continuing.");
    service->keepAudioAfterFinish = true;
    sound(0.5);
    session(0)->respond(result(QStringLiteral("a long answer")));
    while (!session(0)->finished())
        sound(0.5); // told to finish after the buffer at 49.5 s
    const qsizetype beforeTheEnd = session(0)->buffers().size();

    // It still hears: what arrives goes to it, kept for the next request, and it is given the
    // time it needs, well past 5 s.
    for (int i = 0; i < 24; ++i) {
        session(0)->hear(0.5);
        sound(0.5);
    }
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(channel.draining());
    EXPECT_EQ(session(0)->buffers().size(), beforeTheEnd + 24);
    EXPECT_TRUE(channel.pending().isEmpty());

    // At the end of the request, the final result; what followed it goes on, at its time.
    session(0)->leaveUnheard(24);
    session(0)->respond(result(QStringLiteral("a long answer ends"), true));
    EXPECT_TRUE(transcripts.last().isFinal);
    ASSERT_EQ(service->sessions().size(), 2);
    EXPECT_EQ(session(1)->buffers().size(), 24);
    session(1)->respond(result(QStringLiteral("then more"), false, 0.2));
    EXPECT_NEAR(transcripts.last().time, 50.2, 1e-9);

    // A recogniser that stops hearing is timed out 5 s after it was told to finish, and what
    // it had not heard still goes on.
    while (!session(1)->finished())
        sound(0.5);
    for (int i = 0; i < 9; ++i)
        sound(0.5);
    session(1)->leaveUnheard(12);
    clock->advanceSeconds(0.5);
    EXPECT_EQ(errors, QStringList {timedOut});
    EXPECT_TRUE(session(1)->cancelled());
    ASSERT_EQ(service->sessions().size(), 3);
    EXPECT_EQ(session(2)->buffers().size(), 12);
    EXPECT_EQ(transcripts.last().text, QStringLiteral("then more"));
    EXPECT_TRUE(transcripts.last().isFinal);
}

TEST_F(SpeechChannelTest, RetriesAfterAnErrorWhileHoldingUpToSixSeconds)
{
    sound(0.5);
    session(0)->respond(std::nullopt, recogniserError());
    EXPECT_EQ(errors, QStringList{decodeFailure + QStringLiteral(". Reconnecting; buffering audio…")});
    EXPECT_TRUE(channel.retrying());
    EXPECT_TRUE(session(0)->cancelled());

    // Eight seconds arrive at once: each of the last two forces older audio out.
    for (int i = 0; i < 8; ++i)
        sound(1.0, false);
    EXPECT_EQ(errors.count(QStringLiteral("Caption recovery buffer is full; some audio could not be retained.")), 2);
    EXPECT_EQ(channel.pending().duration, 6.0);

    clock->advanceSeconds(1.5);
    ASSERT_EQ(service->sessions().size(), 2);
    EXPECT_EQ(session(1)->seconds(), 6.0);
    EXPECT_FALSE(channel.retrying());
}

TEST_F(SpeechChannelTest, TheThirdFailureInARowStopsTheChannel)
{
    const QString reconnecting = decodeFailure + QStringLiteral(". Reconnecting; buffering audio…");
    for (int failure = 0; failure < 3; ++failure) {
        sound(0.5);
        ASSERT_EQ(service->sessions().size(), failure + 1);
        service->lastSession()->respond(std::nullopt, recogniserError());
        clock->advanceSeconds(1.5);
    }
    EXPECT_EQ(errors,
              (QStringList{reconnecting, reconnecting, decodeFailure + QStringLiteral(". Will retry automatically.")}));
    EXPECT_FALSE(channel.active());
    sound(0.5);
    EXPECT_EQ(service->sessions().size(), 3);

    // Starting again resets the count.
    ASSERT_TRUE(channel.start(QStringLiteral("en-US"), false, clock->wallNow()).has_value());
    EXPECT_EQ(channel.failures(), 0);
}

TEST_F(SpeechChannelTest, ARecognisedTextBetweenErrorsResetsTheCount)
{
    sound(0.5);
    session(0)->respond(std::nullopt, recogniserError());
    clock->advanceSeconds(1.5);
    sound(0.5);
    session(1)->respond(std::nullopt, recogniserError());
    EXPECT_EQ(channel.failures(), 2);
    clock->advanceSeconds(1.5);
    sound(0.5);
    session(2)->respond(result(QStringLiteral("words at last")));
    EXPECT_EQ(channel.failures(), 0);
    session(2)->respond(std::nullopt, recogniserError());
    EXPECT_TRUE(channel.active());
    EXPECT_EQ(channel.failures(), 1);
}

TEST_F(SpeechChannelTest, AFailureThatNeedsASettingBlocksTheChannelForThirtySeconds)
{
    const QString notAuthorized = QStringLiteral(
        "Speech recognition is not authorized. Enable brivane in System Settings → Privacy & Security → Speech Recognition.");
    sound(0.5);
    session(0)->respond(std::nullopt, recogniserError(QStringLiteral("kAFAssistantErrorDomain"), 1700));
    EXPECT_EQ(errors, QStringList{notAuthorized});
    EXPECT_FALSE(channel.active());

    clock->advance(29s);
    const auto blocked = channel.start(QStringLiteral("en-US"), false, clock->wallNow());
    ASSERT_FALSE(blocked.has_value());
    EXPECT_EQ(blocked.error().description(), notAuthorized);
    EXPECT_FALSE(channel.active());

    channel.unblock();
    EXPECT_TRUE(channel.start(QStringLiteral("en-US"), false, clock->wallNow()).has_value());

    // Without unblocking, the block ends by itself after 30 s.
    sound(0.5);
    service->lastSession()->respond(std::nullopt, recogniserError(QStringLiteral("kLSRErrorDomain"), 201));
    clock->advance(30s);
    EXPECT_TRUE(channel.start(QStringLiteral("en-US"), false, clock->wallNow()).has_value());
}

TEST_F(SpeechChannelTest, NoSpeechWaitsForTheNextAudioWithoutCountingAFailure)
{
    sound(0.5);
    session(0)->respond(std::nullopt, recogniserError());
    clock->advanceSeconds(1.5);
    sound(0.5);
    session(1)->respond(std::nullopt, recogniserError(QStringLiteral("kAFAssistantErrorDomain"), 1110));
    EXPECT_EQ(errors.last(), QStringLiteral("Waiting for speech · captions resume with the next audio"));
    EXPECT_EQ(channel.failures(), 0);
    EXPECT_TRUE(channel.active());
    EXPECT_FALSE(channel.retrying());
    sound(0.5);
    EXPECT_EQ(service->sessions().size(), 3);
}

TEST_F(SpeechChannelTest, AFinalResultWinsOverAnErrorInTheSameCall)
{
    sound(0.5);
    session(0)->respond(result(QStringLiteral("all done"), true), recogniserError());
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_EQ(transcripts.size(), 1);
    EXPECT_TRUE(transcripts[0].isFinal);
    EXPECT_EQ(channel.failures(), 0);
    EXPECT_FALSE(channel.hasOpenRequest());
}

TEST_F(SpeechChannelTest, LateAndOutOfOrderResultsChangeNothing)
{
    sound(0.5);
    session(0)->respondWithSequence(2, result(QStringLiteral("newer text")));
    session(0)->respondWithSequence(1, result(QStringLiteral("older")));
    ASSERT_EQ(transcripts.size(), 1);
    EXPECT_EQ(transcripts[0].text, QStringLiteral("newer text"));

    channel.rotateSegment();
    session(0)->respond(result(QStringLiteral("newer text said"), true));
    sound(0.5);
    ASSERT_EQ(service->sessions().size(), 2);
    const qsizetype published = transcripts.size();
    session(0)->respond(result(QStringLiteral("from the old request")));
    session(0)->respond(std::nullopt, recogniserError());
    EXPECT_EQ(transcripts.size(), published);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SpeechChannelTest, StoppingPublishesTheOpenTranscriptAsFinalAndDropsHeldAudio)
{
    sound(0.5);
    session(0)->respond(result(QStringLiteral("tell me about")));
    channel.stop();
    ASSERT_EQ(transcripts.size(), 2);
    EXPECT_EQ(transcripts[1].id, transcripts[0].id);
    EXPECT_EQ(transcripts[1].text, QStringLiteral("tell me about"));
    EXPECT_TRUE(transcripts[1].isFinal);
    EXPECT_TRUE(session(0)->cancelled());
    EXPECT_FALSE(channel.active());
    EXPECT_TRUE(channel.pending().isEmpty());
    sound(0.5);
    EXPECT_EQ(service->sessions().size(), 1);
}

TEST_F(SpeechChannelTest, ALocaleWithoutARecogniserCannotStart)
{
    const auto started = channel.start(QStringLiteral("zh-CN"), false, clock->wallNow());
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().description(),
              QStringLiteral("Speech recognition for zh-CN is unavailable on this computer."));
    EXPECT_FALSE(channel.active());
    sound(0.5);
    EXPECT_TRUE(service->sessions().isEmpty());
}

} // namespace
} // namespace brivane
