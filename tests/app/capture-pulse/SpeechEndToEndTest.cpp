// Real speech through the real layers: LibriVox recordings played into the test server's
// null sink, captured from its monitor as system audio, recognised through the speech
// channel, and scored against their transcription and against PocketSphinx decoding the
// same files directly.

#include "app/capture/AudioCapture.h"
#include "app/capture/SpeechChannel.h"
#include "core/async/ManualClock.h"
#include "platform/audio/FakeMicrophoneSource.h"
#include "platform/audio/PulseSystemAudioSource.h"
#include "platform/speech/PocketSphinxFileDecoder.h"
#include "platform/speech/PocketSphinxSpeechService.h"
#include "platform/system/LinuxMediaPermissions.h"
#include "support/SpeechEvaluation.h"

#include "support/AsyncTest.h"
#include "support/PulseTestSink.h"
#include "support/TestServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace brivane {
namespace speech_end_to_end_test {

using SpeechEvaluation::WordErrors;
using test::PulseTestSink;

constexpr double leadSilenceSeconds = 0.5;
constexpr double gapSeconds = 1.5; // between clips, as between turns of a conversation
constexpr float soundFloor = 1e-3f; // the programme's lead and the idle monitor are exact zeros

// Bounds on waits that normally take seconds, far above any timing: only a hang reaches them.
constexpr auto hangLimit = std::chrono::minutes(10);

// Index of the first sample above the floor, or the size when there is none.
qsizetype firstSound(const float *samples, qsizetype count)
{
    const auto loud
        = std::find_if(samples, samples + count, [](float sample) { return std::abs(sample) > soundFloor; });
    return loud - samples;
}

TEST(SpeechEndToEnd, RecognisesRealSpeechCapturedFromTheSystemAudio)
{
    BRIVANE_REQUIRE_SERVICE(test::pulseAudioUnavailable());
    const QList<SpeechEvaluation::Recording> recordings = SpeechEvaluation::libriVoxRecordings();
    ASSERT_FALSE(recordings.isEmpty()) << "pocketsphinx-testdata is missing";
    const auto model = PocketSphinxModel::find(PocketSphinxModel::defaultRoot, QStringLiteral("en-US"));
    ASSERT_TRUE(model.has_value());

    // The yardstick, and one programme of all clips with pauses between them.
    QStringList references;
    QStringList direct;
    QList<float> programme(qsizetype(leadSilenceSeconds * 16000), 0.0f);
    for (const auto &recording : recordings) {
        const auto samples = SpeechEvaluation::readWav(recording.path);
        ASSERT_TRUE(samples.has_value() && samples->sampleRate == 16000) << recording.path.toStdString();
        PocketSphinxFileDecoder decoder(*model);
        ASSERT_TRUE(decoder.isLoaded());
        direct.append(decoder.decode(samples->mono));
        references.append(recording.reference);
        programme.append(samples->mono);
        programme.append(QList<float>(qsizetype(gapSeconds * 16000), 0.0f));
    }
    QTemporaryDir folder;
    const QString programmeFile = folder.filePath(QStringLiteral("programme.wav"));
    ASSERT_TRUE(PulseTestSink::writeWav(programmeFile, programme, 16000));
    // From its first sound on, the programme is this many frames of the capture's rate.
    const qsizetype programmeStart = firstSound(programme.constData(), programme.size());
    ASSERT_LT(programmeStart, programme.size());
    const qint64 programmeFrames
        = qint64(double(programme.size() - programmeStart) * SystemAudioSource::sampleRate / 16000.0);

    // Time-outs and the 50-second rotation stay out of it (their clock only moves when
    // told), and the decoder keeps every second it is given, so what is recognised does not
    // depend on how fast this machine is right now.
    const auto timers = std::make_shared<ManualClock>();
    AudioCapture capture({std::make_shared<PulseSystemAudioSource>(PulseTestSink::server()),
        std::make_shared<FakeMicrophoneSource>(), std::make_shared<LinuxMediaPermissions>(), timers});
    PocketSphinxSpeechService::Options options;
    options.waitingSpeechLimitSeconds = 3600;
    SpeechChannel channel(Speaker::interviewer, std::make_shared<PocketSphinxSpeechService>(options),
        SpeechChannelClocks {timers, WallClock::system()});
    QList<Transcript> transcripts; // latest form of each, in order of first appearance
    QStringList errors;
    channel.onTranscript = [&](const Transcript &transcript) {
        const auto known = std::find_if(transcripts.begin(), transcripts.end(),
                                        [&](const Transcript &t) { return t.id == transcript.id; });
        if (known == transcripts.end())
            transcripts.append(transcript);
        else
            *known = transcript;
    };
    channel.onError = [&](const QString &text) { errors.append(text); };
    qsizetype buffers = 0;
    std::optional<qint64> framesSinceSound; // counted from the first sound the capture delivers
    capture.onAudio = [&](Speaker speaker, const AudioBuffer &buffer) {
        EXPECT_EQ(speaker, Speaker::interviewer);
        ++buffers;
        const QList<float> samples = buffer.monoSamples();
        if (framesSinceSound)
            *framesSinceSound += samples.size();
        else if (const qsizetype sound = firstSound(samples.constData(), samples.size()); sound < samples.size())
            framesSinceSound = samples.size() - sound;
        channel.append(buffer);
    };

    ASSERT_TRUE(channel.start(QStringLiteral("en-US"), false, QDateTime::currentDateTimeUtc()).has_value());
    const auto started = test::runTask(capture.startMeeting({1}), hangLimit);
    ASSERT_TRUE(started.has_value() && started->has_value());
    ASSERT_TRUE(capture.meetingRunning());

    ASSERT_TRUE(PulseTestSink::play(programmeFile));
    // All of the programme has reached the channel, however late the capture runs.
    ASSERT_TRUE(test::waitUntil([&] { return framesSinceSound && *framesSinceSound >= programmeFrames; }, hangLimit))
        << (framesSinceSound ? *framesSinceSound : 0) << " of " << programmeFrames << " frames arrived";
    const auto stopped = test::runTask(capture.stopMeeting(), hangLimit);
    EXPECT_TRUE(stopped.has_value() && *stopped);
    // Close the request as the rotation does and wait until everything given to it is
    // recognised: its final result. A recogniser still behind may end it at a quiet first and
    // hand the rest to a next request, which is closed the same way.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            channel.rotateSegment(); // nothing while draining or without a request
            return !channel.hasOpenRequest();
        },
        hangLimit));
    channel.stop();

    std::stable_sort(transcripts.begin(), transcripts.end(),
        [](const Transcript &a, const Transcript &b) { return a.time < b.time; });
    QStringList heard;
    for (const Transcript &transcript : transcripts) {
        EXPECT_TRUE(transcript.isFinal) << transcript.text.toStdString();
        EXPECT_EQ(transcript.speaker, Speaker::interviewer);
        heard.append(transcript.text);
    }

    const WordErrors ours = SpeechEvaluation::wordErrors(references.join(u' '), heard.join(u' '));
    const WordErrors yardstick = SpeechEvaluation::wordErrors(references.join(u' '), direct.join(u' '));
    std::cout << "captured " << buffers << " buffers; word error rate through capture and channel " << ours.rate()
              << " (" << ours.errors << "/" << ours.referenceWords << "), PocketSphinx directly on the files "
              << yardstick.rate() << "\n  heard:  " << heard.join(u' ').toStdString()
              << "\n  direct: " << direct.join(u' ').toStdString() << "\n";
    RecordProperty("wer", std::to_string(ours.rate()));
    RecordProperty("wer_direct", std::to_string(yardstick.rate()));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_LE(ours.rate(), yardstick.rate() + 0.05);
}

} // namespace
} // namespace brivane
