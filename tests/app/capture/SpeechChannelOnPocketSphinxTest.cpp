// The speech channel on the real recogniser when the computer is too slow for it: the
// recogniser's thread is held so that it decodes a half or a third as fast as the audio
// arrives, or not at all while a whole programme arrives. Every utterance must still be a line of its own, at its
// place on the session clock; what cannot wait goes a whole line at a time, and the user is
// told.

#include "app/capture/SpeechChannel.h"

#include "core/async/ManualClock.h"
#include "platform/speech/PocketSphinxSpeechService.h"
#include "support/AsyncTest.h"
#include "support/HeldSpeechDecoders.h"
#include "support/SpeechEvaluation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace brivane {
namespace speech_channel_on_pocket_sphinx_test {

using namespace std::chrono_literals;

const QString droppedText = QStringLiteral("Caption recovery buffer is full; some audio could not be retained.");
constexpr double bufferSeconds = 0.02;
constexpr double quietBetween = 2.5;

struct Utterance {
    QString reference;
    double start = 0; // session seconds
    double seconds = 0;
};

QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> words;
    for (const QString &word : text.toLower().split(u' ', Qt::SkipEmptyParts))
        words.insert(word);
    return words;
}

class SpeechChannelOnPocketSphinx : public ::testing::Test
{
protected:
    // A second of quiet, then the given recordings, each followed by 2.5 s of quiet.
    bool makeProgramme(const QList<int> &clips)
    {
        const QList<SpeechEvaluation::Recording> recordings = SpeechEvaluation::libriVoxRecordings();
        programme = QList<float>(qsizetype(rate), 0.0f);
        for (const int index : clips) {
            if (index >= recordings.size())
                return false;
            const auto clip = SpeechEvaluation::readWav(recordings.at(index).path);
            if (!clip || clip->sampleRate != rate)
                return false;
            utterances.append(
                {recordings.at(index).reference, double(programme.size()) / rate, double(clip->mono.size()) / rate});
            programme += clip->mono;
            programme += QList<float>(qsizetype(rate * quietBetween), 0.0f);
        }
        return true;
    }

    void start(const PocketSphinxSpeechService::Options &options)
    {
        service = std::make_shared<PocketSphinxSpeechService>(options);
        channel = std::make_unique<SpeechChannel>(
            Speaker::interviewer, service, SpeechChannelClocks {clock, clock->wallClock()});
        channel->onTranscript = [this](const Transcript &line) {
            const auto same
                = std::find_if(lines.begin(), lines.end(), [&line](const Transcript &t) { return t.id == line.id; });
            if (same == lines.end())
                lines.append(line);
            else
                *same = line;
        };
        channel->onError = [this](const QString &text) { errors.append(text); };
        ASSERT_TRUE(channel->start(QStringLiteral("en-US"), false, clock->wallNow()).has_value());
    }

    // The next `seconds` of the programme (quiet once it is over) as 20 ms buffers arriving
    // in time.
    void feed(double seconds)
    {
        const auto frames = qsizetype(rate * bufferSeconds);
        for (double given = 0; given < seconds - 1e-9; given += bufferSeconds) {
            QList<float> buffer = programme.mid(at, frames);
            buffer.resize(frames, 0.0f);
            at += frames;
            channel->append(AudioBuffer::fromFloats(rate, buffer));
            clock->advanceSeconds(bufferSeconds);
            fed += bufferSeconds;
        }
    }

    // Lets the held recogniser decode until it has heard its share of what arrived, or all it
    // was given.
    [[nodiscard]] bool decodeShare()
    {
        decoders.release();
        const bool caughtUp = test::waitUntil(
            [this] { return service->decodedSeconds() >= fed * share || service->waitingSeconds() == 0; }, 60s);
        decoders.hold();
        // The results reach the channel as they would while the audio goes on.
        QCoreApplication::processEvents();
        return caughtUp;
    }

    [[nodiscard]] bool allFinal(qsizetype count) const
    {
        return lines.size() >= count
            && std::all_of(lines.cbegin(), lines.cend(), [](const Transcript &line) { return line.isFinal; });
    }

    // Quiet goes on arriving, as from a real input, until `count` lines are final.
    void hearTheRest(qsizetype count)
    {
        for (int turn = 0; turn < 1000 && !allFinal(count); ++turn) {
            feed(0.2);
            ASSERT_TRUE(decodeShare());
        }
    }

    // Each line is the utterance at its place: its time lies where that utterance begins,
    // and it has its words.
    void expectLinesOf(const QList<Utterance> &heard)
    {
        ASSERT_EQ(lines.size(), heard.size());
        for (qsizetype i = 0; i < heard.size(); ++i) {
            const Transcript &line = lines.at(i);
            const Utterance &utterance = heard.at(i);
            SCOPED_TRACE(line.text.toStdString());
            EXPECT_TRUE(line.isFinal);
            EXPECT_GE(line.time, utterance.start - 0.4);
            EXPECT_LE(line.time, utterance.start + 1.0);
            const QSet<QString> words = wordsOf(line.text);
            EXPECT_TRUE(words.intersects(wordsOf(utterance.reference)));
            // Whole: about as many words as were said (a cut line has far fewer).
            EXPECT_GE(double(line.text.split(u' ', Qt::SkipEmptyParts).size()),
                0.6 * double(utterance.reference.split(u' ', Qt::SkipEmptyParts).size()));
        }
    }

    static constexpr double rate = 16000;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<PocketSphinxSpeechService> service;
    std::unique_ptr<SpeechChannel> channel;
    test::HeldSpeechDecoders decoders;
    QList<float> programme;
    qsizetype at = 0;
    double fed = 0;
    double share = 0.5; // of the audio that arrives, what the recogniser gets to decode
    QList<Utterance> utterances;
    QList<Transcript> lines;
    QStringList errors;
};

// Of the audio that arrives, the share the recogniser gets to decode.
class SlowRecogniser : public SpeechChannelOnPocketSphinx, public ::testing::WithParamInterface<double>
{
};

TEST_P(SlowRecogniser, GivesEachUtteranceItsOwnLine)
{
    // At a third of the audio's pace the quiet after the programme, which keeps coming as
    // from a real input, piles up behind the utterances still to be heard.
    share = GetParam();
    ASSERT_TRUE(makeProgramme({1, 2, 4, 3})) << "pocketsphinx-testdata is missing";
    start({});
    decoders.hold();
    while (at < programme.size()) {
        feed(0.2);
        ASSERT_TRUE(decodeShare());
    }
    hearTheRest(utterances.size());
    decoders.release();

    expectLinesOf(utterances);
    EXPECT_EQ(errors, QStringList()) << "nothing had to go";
}

INSTANTIATE_TEST_SUITE_P(SpeechChannelOnPocketSphinx, SlowRecogniser, ::testing::Values(0.5, 1.0 / 3),
    [](const ::testing::TestParamInfo<double> &info) {
        return info.param > 0.4 ? std::string("AtHalfTheAudiosPace") : std::string("AtAThird");
    });

TEST_F(SpeechChannelOnPocketSphinx, SpeechBeyondWhatMayWaitGoesAWholeLineAtATimeAndIsSaid)
{
    // Four utterances of 17.6 s arrive while the recogniser hears nothing; 10 s may wait.
    ASSERT_TRUE(makeProgramme({1, 2, 4, 3})) << "pocketsphinx-testdata is missing";
    PocketSphinxSpeechService::Options options;
    options.waitingSpeechLimitSeconds = 10;
    start(options);
    decoders.hold();
    feed(double(programme.size()) / rate);
    // The two oldest go, each as a whole line, and each time the user is told.
    EXPECT_EQ(errors, QStringList(2, droppedText));

    hearTheRest(2);
    decoders.release();
    expectLinesOf(utterances.mid(2));
    EXPECT_EQ(errors, QStringList(2, droppedText));
}

} // namespace
} // namespace brivane
