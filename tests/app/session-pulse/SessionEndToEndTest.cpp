// A live session on the real capture and recogniser: a LibriVox recording played into the
// test server's null sink reaches the session as interviewer transcripts; pausing stops
// them; ending stores the completed conversation and finishes its journal.

#include "app/session/SessionHarness.h"

#include "app/capture/SpeechChannel.h"
#include "platform/audio/PulseSystemAudioSource.h"
#include "platform/speech/PocketSphinxSpeechService.h"
#include "platform/system/LinuxMediaPermissions.h"

#include "support/HeldSpeechDecoders.h"
#include "support/PulseTestSink.h"
#include "support/SpeechEvaluation.h"
#include "support/TestServices.h"

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

using namespace brivane;
using namespace brivane::test;

namespace session_end_to_end_test {

class SessionEndToEnd : public SessionHarness
{
protected:
    // A signed-in live session on real clocks, the real system-audio capture and recogniser;
    // the screen and the microphone on their fakes (the test machine has neither a screen to
    // read nor a microphone). Returns once system audio and speech are ready.
    SessionModel *startOnRealAudio()
    {
        storeCredential(credentialFor(alice));
        std::shared_ptr<CloudAccount> account = makeAccount();
        sharedAccount = account;
        settleAccount();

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
        if (!m.active())
            return nullptr;
        const bool ready = waitUntil(
            [&] {
                return m.meetingStatus() == u"System audio connected · all apps except brivane"_qs
                    && m.systemSpeechStatus() == u"Ready · waiting for audio"_qs;
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(ready) << m.meetingStatus().toStdString() << " / " << m.systemSpeechStatus().toStdString();
        return ready ? &m : nullptr;
    }

    // The first two recordings, each followed by 2.5 s of quiet: two utterances of the
    // interviewer. Returns the file and when the second recording starts in it (seconds).
    std::optional<std::pair<QString, double>> twoUtterances(const QList<SpeechEvaluation::Recording> &recordings)
    {
        QList<float> programme;
        double sampleRate = 0;
        double secondStarts = 0;
        for (int i = 0; i < 2; ++i) {
            const auto clip = SpeechEvaluation::readWav(recordings.at(i).path);
            if (!clip)
                return std::nullopt;
            sampleRate = clip->sampleRate;
            if (i == 1)
                secondStarts = double(programme.size()) / sampleRate;
            programme.append(clip->mono);
            programme.append(QList<float>(qsizetype(sampleRate * 2.5), 0.0f));
        }
        const QString file = folder.filePath(u"two.wav"_qs);
        if (!PulseTestSink::writeWav(file, programme, int(sampleRate)))
            return std::nullopt;
        return std::pair {file, secondStarts};
    }

    QTemporaryDir folder;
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

// At least two lines, all final, the last of them from `secondStarts` (session seconds) on.
std::function<bool()> bothFinal(const SessionModel &m, double secondStarts)
{
    return [&m, secondStarts] {
        const QList<Transcript> lines = m.transcripts();
        return lines.size() >= 2 && lines.last().time >= secondStarts - 0.5
            && std::all_of(lines.cbegin(), lines.cend(), [](const Transcript &line) { return line.isFinal; });
    };
}

TEST_F(SessionEndToEnd, RealSpeechReachesTheSessionUntilItIsPaused)
{
    BRIVANE_REQUIRE_SERVICE(pulseAudioUnavailable());
    const QList<SpeechEvaluation::Recording> recordings = SpeechEvaluation::libriVoxRecordings();
    ASSERT_GE(recordings.size(), 2) << "pocketsphinx-testdata is missing";

    SessionModel *started = startOnRealAudio();
    ASSERT_NE(started, nullptr);
    SessionModel &m = *started;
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
    // The programme has been played: its words come in as the recogniser gets to them, and its
    // closing quiet ends the last line.
    const QSet<QString> reference = wordsOf(recordings.at(0).reference);
    const auto recognisedWhole = [&] {
        const QList<Transcript> lines = m.transcripts();
        return !lines.isEmpty() && reference.intersects(wordsOf(heard(lines)))
            && std::all_of(lines.cbegin(), lines.cend(), [](const Transcript &line) { return line.isFinal; });
    };
    ASSERT_TRUE(waitUntil(recognisedWhole, std::chrono::seconds(30))) << heard(m.transcripts()).toStdString();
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
    AccountReplica replica = sharedAccount->replica();
    const SyncedInterview *stored = replica.findInterview(m.sessionID());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->record.content.conversation, beforePause);
}

TEST_F(SessionEndToEnd, LinesTurnFinalWhenTheSpeakerStopsAndKeepTheSessionClock)
{
    BRIVANE_REQUIRE_SERVICE(pulseAudioUnavailable());
    const QList<SpeechEvaluation::Recording> recordings = SpeechEvaluation::libriVoxRecordings();
    ASSERT_GE(recordings.size(), 3) << "pocketsphinx-testdata is missing";
    SessionModel *started = startOnRealAudio();
    ASSERT_NE(started, nullptr);
    SessionModel &m = *started;

    // When each line was first shown, in session seconds.
    QHash<QString, double> shownAt;
    QObject::connect(&m, &SessionModel::transcriptsChanged, &m, [&] {
        for (const Transcript &line : m.transcripts())
            shownAt.insert(line.id, shownAt.value(line.id, m.elapsed()));
    });

    // Two utterances, the second in a later recognition request than the first.
    const auto programme = twoUtterances(recordings);
    ASSERT_TRUE(programme.has_value());
    const auto &[file, secondStarts] = *programme;
    const double playedFrom = m.elapsed();
    ASSERT_TRUE(PulseTestSink::play(file));

    // Without a pause or an end, every line becomes final; and no line is stamped later
    // than it was shown (the clock ticks every 0.25 s), nor before its recording began.
    ASSERT_TRUE(waitUntil(bothFinal(m, playedFrom + secondStarts), std::chrono::seconds(60)))
        << heard(m.transcripts()).toStdString();
    for (const Transcript &line : m.transcripts()) {
        SCOPED_TRACE(line.text.toStdString());
        EXPECT_TRUE(line.isFinal);
        ASSERT_TRUE(shownAt.contains(line.id));
        EXPECT_LE(line.time, shownAt.value(line.id) + 0.3);
        EXPECT_GE(line.time, playedFrom - 0.5);
    }
    EXPECT_GE(m.transcripts().last().time, playedFrom + secondStarts - 0.5);

    // Ending while the third recording is being heard: its open line is stored as final.
    const auto third = SpeechEvaluation::readWav(recordings.at(2).path);
    ASSERT_TRUE(third.has_value());
    const QString thirdFile = folder.filePath(u"third.wav"_qs);
    ASSERT_TRUE(PulseTestSink::writeWav(thirdFile, third->mono, int(third->sampleRate)));
    QProcess player;
    player.start(
        u"paplay"_qs, {u"--server="_qs + PulseTestSink::server(), u"-d"_qs, PulseTestSink::sinkName, thirdFile});
    const qsizetype before = m.transcripts().size();
    const bool open = waitUntil(
        [&] { return m.transcripts().size() > before && !m.transcripts().last().isFinal; }, std::chrono::seconds(15));
    const QUuid session = m.sessionID();
    run(m.endSession());
    player.kill();
    player.waitForFinished();
    ASSERT_TRUE(open) << "no open line while the third recording played";
    AccountReplica replica = sharedAccount->replica();
    const SyncedInterview *stored = replica.findInterview(session);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->record.content.conversation, m.transcripts());
    ASSERT_GT(m.transcripts().size(), before);
    for (const Transcript &line : m.transcripts())
        EXPECT_TRUE(line.isFinal) << line.text.toStdString();
}

TEST_F(SessionEndToEnd, ARecogniserRunningBehindStillEndsEachLineAtItsQuiet)
{
    BRIVANE_REQUIRE_SERVICE(pulseAudioUnavailable());
    const QList<SpeechEvaluation::Recording> recordings = SpeechEvaluation::libriVoxRecordings();
    ASSERT_GE(recordings.size(), 2) << "pocketsphinx-testdata is missing";
    SessionModel *started = startOnRealAudio();
    ASSERT_NE(started, nullptr);
    SessionModel &m = *started;
    const auto programme = twoUtterances(recordings);
    ASSERT_TRUE(programme.has_value());
    const auto &[file, secondStarts] = *programme;

    // The recogniser's thread is held while the programme plays, as a busy computer holds
    // it: when it runs, both utterances and the quiet between them already wait for it.
    HeldSpeechDecoders decoders;
    decoders.hold();
    const double playedFrom = m.elapsed();
    ASSERT_TRUE(PulseTestSink::play(file));
    EXPECT_TRUE(m.transcripts().isEmpty()) << heard(m.transcripts()).toStdString();
    decoders.release();

    // Each utterance ends in final lines of its own, at its place on the session clock. The
    // recogniser may revise its first word when it finishes the first utterance, which leaves
    // that word a line of its own, so the first utterance's words are looked for in all the
    // lines before the second.
    ASSERT_TRUE(waitUntil(bothFinal(m, playedFrom + secondStarts), std::chrono::seconds(60)))
        << heard(m.transcripts()).toStdString();
    const QList<Transcript> lines = m.transcripts();
    QList<Transcript> first;
    QList<Transcript> second;
    for (const Transcript &line : lines)
        (line.time < playedFrom + secondStarts - 0.5 ? first : second).append(line);
    std::string shown;
    for (const Transcript &line : lines)
        shown += std::to_string(line.time - playedFrom) + " s: " + line.text.toStdString() + "\n";
    ASSERT_FALSE(first.isEmpty()) << shown;
    ASSERT_FALSE(second.isEmpty()) << shown;
    for (const Transcript &line : first)
        EXPECT_GE(line.time, playedFrom - 0.5) << shown;
    EXPECT_TRUE(wordsOf(heard(first)).intersects(wordsOf(recordings.at(0).reference))) << shown;
    EXPECT_TRUE(wordsOf(heard(second)).intersects(wordsOf(recordings.at(1).reference))) << shown;
}

} // namespace session_end_to_end_test
