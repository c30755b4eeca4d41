// A live session on the real capture and recogniser: a LibriVox recording played into the
// test server's null sink reaches the session as interviewer transcripts; pausing stops
// them; ending stores the completed conversation and finishes its journal.

#include "app/session/SessionHarness.h"

#include "app/capture/SpeechChannel.h"
#include "platform/audio/PulseSystemAudioSource.h"
#include "platform/speech/PocketSphinxSpeechService.h"
#include "platform/system/LinuxMediaPermissions.h"

#include "support/PulseTestSink.h"
#include "support/SpeechEvaluation.h"
#include "support/TestServices.h"

#include <QTemporaryDir>

using namespace brivane;
using namespace brivane::test;

namespace {

class SessionEndToEnd : public SessionHarness
{
};

QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> words;
    for (const QString &word : text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.insert(word);
    return words;
}

QString heard(const QList<Transcript> &transcripts)
{
    QStringList texts;
    for (const Transcript &transcript : transcripts)
        texts.append(transcript.text);
    return texts.join(QLatin1Char(' '));
}

} // namespace

TEST_F(SessionEndToEnd, RealSpeechReachesTheSessionUntilItIsPaused)
{
    BRIVANE_REQUIRE_SERVICE(pulseAudioUnavailable());
    const QList<SpeechEvaluation::Recording> recordings = SpeechEvaluation::libriVoxRecordings();
    ASSERT_GE(recordings.size(), 2) << "pocketsphinx-testdata is missing";

    storeCredential(credentialFor(alice));
    std::shared_ptr<CloudAccount> account = makeAccount();
    sharedAccount = account;
    settleAccount();

    // Real clocks, the real system-audio capture and recogniser; the screen and the
    // microphone on their fakes (the test machine has neither a screen to read nor a microphone).
    SessionModel::Environment env = sessionEnvironment();
    env.wallClock = WallClock::system();
    env.clock = SteadyClock::monotonic();
    env.speech = std::make_shared<PocketSphinxSpeechService>();
    env.audio = AudioCapture::Services {std::make_shared<PulseSystemAudioSource>(PulseTestSink::server()),
        std::make_shared<FakeMicrophoneSource>(), std::make_shared<LinuxMediaPermissions>()};
    ShareableContent content;
    content.displays = {ShareableDisplay {1, QSizeF(1280, 800), 1}};
    screenSource->setContent(content);
    BudgetedResponsesClient::Options options;
    options.baseUrl = server.baseUrl();
    client = std::make_shared<ModelClient>(options);
    model = std::make_unique<SessionModel>(true, std::nullopt, SessionModel::CaptureSourceCheck {}, client, account,
        SessionModel::ManualScreenCapture {}, env);
    SessionModel &m = *model;

    run(m.startLive(false));
    ASSERT_TRUE(m.active());
    ASSERT_TRUE(waitUntil(
        [&] {
            return m.meetingStatus() == u"System audio connected · all apps except brivane"_qs
                && m.systemSpeechStatus() == u"Ready · waiting for audio"_qs;
        },
        std::chrono::seconds(20)))
        << m.meetingStatus().toStdString() << " / " << m.systemSpeechStatus().toStdString();
    const QString journalFolder = m.journal()->directory();

    // The first recording, with a pause after it, is heard as the interviewer.
    QTemporaryDir folder;
    const auto first = SpeechEvaluation::readWav(recordings.at(0).path);
    ASSERT_TRUE(first.has_value());
    QList<float> programme = first->mono;
    programme.append(QList<float>(qsizetype(first->sampleRate * 2), 0.0f));
    const QString firstFile = folder.filePath(u"first.wav"_qs);
    ASSERT_TRUE(PulseTestSink::writeWav(firstFile, programme, int(first->sampleRate)));
    ASSERT_TRUE(PulseTestSink::play(firstFile));
    ASSERT_TRUE(waitUntil([&] { return !m.transcripts().isEmpty(); }, std::chrono::seconds(15)));
    processEventsFor(std::chrono::seconds(2));
    const QSet<QString> reference = wordsOf(recordings.at(0).reference);
    const QSet<QString> recognised = wordsOf(heard(m.transcripts()));
    EXPECT_TRUE(reference.intersects(recognised)) << heard(m.transcripts()).toStdString();
    for (const Transcript &transcript : m.transcripts())
        EXPECT_EQ(transcript.speaker, Speaker::interviewer);
    EXPECT_GT(m.meetingHealth().lastSignal.value_or(-1), -1);

    // Paused: the second recording reaches nothing.
    run(m.togglePause());
    ASSERT_TRUE(m.paused());
    EXPECT_EQ(m.status(), u"Paused · capture stopped"_qs);
    const QList<Transcript> beforePause = m.transcripts();
    const QString secondFile = folder.filePath(u"second.wav"_qs);
    const auto second = SpeechEvaluation::readWav(recordings.at(1).path);
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(PulseTestSink::writeWav(secondFile, second->mono, int(second->sampleRate)));
    ASSERT_TRUE(PulseTestSink::play(secondFile));
    processEventsFor(std::chrono::seconds(2));
    EXPECT_EQ(m.transcripts(), beforePause);

    run(m.endSession());
    EXPECT_FALSE(m.active());
    EXPECT_EQ(m.status(), u"Session ended · export available"_qs);
    EXPECT_TRUE(QFile::exists(journalFolder + u"/finished.json"_qs));
    AccountReplica replica = account->replica();
    const SyncedInterview *stored = replica.findInterview(m.sessionID());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->record.content.conversation, beforePause);
}
