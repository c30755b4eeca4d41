// Real speech through the real layers: LibriVox recordings played into the test server's
// null sink, captured from its monitor as system audio, recognised through the speech
// channel, and scored against their transcription and against PocketSphinx decoding the
// same files directly.

#include "app/capture/AudioCapture.h"
#include "app/capture/SpeechChannel.h"
#include "platform/audio/FakeMicrophoneSource.h"
#include "platform/audio/PulseSystemAudioSource.h"
#include "platform/speech/PocketSphinxFileDecoder.h"
#include "platform/speech/PocketSphinxSpeechService.h"
#include "support/SpeechEvaluation.h"
#include "platform/system/LinuxMediaPermissions.h"

#include "support/AsyncTest.h"
#include "support/PulseTestSink.h"
#include "support/TestServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace brivane {
namespace {

using SpeechEvaluation::WordErrors;
using test::PulseTestSink;

constexpr double leadSilenceSeconds = 0.5;
constexpr double gapSeconds = 1.5; // between clips, as between turns of a conversation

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

    AudioCapture capture({std::make_shared<PulseSystemAudioSource>(PulseTestSink::server()),
                          std::make_shared<FakeMicrophoneSource>(), std::make_shared<LinuxMediaPermissions>()});
    SpeechChannel channel(Speaker::interviewer, std::make_shared<PocketSphinxSpeechService>());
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
    capture.onAudio = [&](Speaker speaker, const AudioBuffer &buffer) {
        EXPECT_EQ(speaker, Speaker::interviewer);
        ++buffers;
        channel.append(buffer);
    };

    ASSERT_TRUE(channel.start(QStringLiteral("en-US"), false, QDateTime::currentDateTimeUtc()).has_value());
    const auto started = test::runTask(capture.startMeeting({1}));
    ASSERT_TRUE(started.has_value() && started->has_value());
    ASSERT_TRUE(capture.meetingRunning());

    ASSERT_TRUE(PulseTestSink::play(programmeFile));
    test::processEventsFor(std::chrono::milliseconds(500));
    // Close the request as the rotation does and wait for its final result.
    channel.rotateSegment();
    ASSERT_TRUE(test::waitUntil([&] { return !channel.draining(); }, std::chrono::seconds(10)));
    const auto stopped = test::runTask(capture.stopMeeting());
    EXPECT_TRUE(stopped.has_value() && *stopped);
    channel.stop();

    std::sort(transcripts.begin(), transcripts.end(),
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
