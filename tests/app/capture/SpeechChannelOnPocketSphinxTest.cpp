// The speech channel on the real recogniser when the computer is too slow for it: the
// recogniser's thread is held so that it decodes a half, a third or a quarter as fast as the
// audio arrives, or not at all while a whole programme arrives. Every utterance must still be
// a line of its own, at its place on the session clock, through the 50-s rotation of a
// request too; what cannot wait goes a whole line at a time, and the user is told.

#include "app/capture/SpeechChannel.h"

#include "core/async/ManualClock.h"
#include "platform/speech/PocketSphinxSpeechService.h"
#include "support/AsyncTest.h"
#include "support/HeldSpeechDecoders.h"
#include "support/QtPrinters.h"
#include "support/SpeechEvaluation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace brivane {
namespace speech_channel_on_pocket_sphinx_test {

using namespace std::chrono_literals;

const QString droppedText = QStringLiteral("Caption recovery buffer is full; some audio could not be retained.");
const QString timedOutText = QStringLiteral("Caption finalization timed out; keeping the last text and continuing.");
constexpr double bufferSeconds = 0.02;
constexpr double quietBetween = 2.5;

struct Utterance {
    QString reference;
    double start = 0; // session seconds
    double seconds = 0;
    double firstSound = 0; // session seconds at which the speaker is first heard
};

// One utterance of the programme: recordings said one after another with a short pause,
// then a quiet.
struct Said {
    QList<int> clips;
    double quietAfter = quietBetween;
};

// Where a recording is first loud (a tenth of its loudest 20 ms), in seconds from its start.
double firstSoundOf(const QList<float> &samples, double rate)
{
    const auto block = qsizetype(rate * bufferSeconds);
    QList<double> levels;
    for (qsizetype at = 0; at + block <= samples.size(); at += block) {
        double sum = 0;
        for (qsizetype i = at; i < at + block; ++i)
            sum += double(samples.at(i)) * double(samples.at(i));
        levels.append(std::sqrt(sum / double(block)));
    }
    const double loudest = levels.isEmpty() ? 0 : *std::max_element(levels.cbegin(), levels.cend());
    const auto first
        = std::find_if(levels.cbegin(), levels.cend(), [loudest](double level) { return level > loudest / 10; });
    return double(first - levels.cbegin()) * bufferSeconds;
}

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
        QList<Said> said;
        for (const int clip : clips)
            said.append(Said {{clip}});
        return makeProgramme(said);
    }

    // A second of quiet, then each utterance: its recordings with half a second between
    // them, and its quiet.
    bool makeProgramme(const QList<Said> &said)
    {
        const QList<SpeechEvaluation::Recording> recordings = SpeechEvaluation::libriVoxRecordings();
        programme = QList<float>(qsizetype(rate), 0.0f);
        for (const Said &each : said) {
            Utterance utterance;
            utterance.start = double(programme.size()) / rate;
            for (const int index : each.clips) {
                if (index >= recordings.size())
                    return false;
                const auto clip = SpeechEvaluation::readWav(recordings.at(index).path);
                if (!clip || clip->sampleRate != rate)
                    return false;
                if (utterance.reference.isEmpty()) {
                    utterance.firstSound = utterance.start + firstSoundOf(clip->mono, rate);
                } else {
                    utterance.reference += u' ';
                    programme += QList<float>(qsizetype(rate * 0.5), 0.0f);
                }
                utterance.reference += recordings.at(index).reference;
                programme += clip->mono;
            }
            utterance.seconds = double(programme.size()) / rate - utterance.start;
            utterances.append(utterance);
            programme += QList<float>(qsizetype(rate * each.quietAfter), 0.0f);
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
    // It goes on while audio waits, however far ahead of its share it got while the test held
    // it, as a recogniser on a slow computer does.
    [[nodiscard]] bool decodeShare()
    {
        const double before = service->decodedSeconds();
        decoders.release();
        const bool caughtUp = test::waitUntil(
            [this, before] {
                const double decoded = service->decodedSeconds();
                return (decoded >= fed * share && decoded > before) || service->waitingSeconds() == 0;
            },
            60s);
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

    // The programme arrives in time while the recogniser decodes its share of it.
    void playProgramme()
    {
        while (at < programme.size()) {
            feed(0.2);
            ASSERT_TRUE(decodeShare());
        }
    }

    // Quiet goes on arriving, as from a real input, until `count` lines are final.
    void hearTheRest(qsizetype count)
    {
        for (int turn = 0; turn < 3000 && !allFinal(count); ++turn) {
            feed(0.2);
            ASSERT_TRUE(decodeShare());
        }
        ASSERT_TRUE(allFinal(count)) << lines.size() << " lines";
    }

    // Each line is the utterance at its place: its time lies where the speaker is first heard,
    // and it has its words.
    void expectLinesOf(const QList<Utterance> &heard)
    {
        ASSERT_EQ(lines.size(), heard.size());
        for (qsizetype i = 0; i < heard.size(); ++i) {
            const Transcript &line = lines.at(i);
            const Utterance &utterance = heard.at(i);
            SCOPED_TRACE(line.text.toStdString());
            EXPECT_TRUE(line.isFinal);
            EXPECT_NEAR(line.time, utterance.firstSound, 0.3);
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

// A programme and the share of the audio the recogniser gets to decode as it arrives.
struct Pace {
    const char *name;
    double share;
    QList<Said> programme;
    // Room enough that nothing has to go, whatever the order in which the threads ran.
    double waitingSpeechLimitSeconds = 20;
};

void PrintTo(const Pace &pace, std::ostream *out)
{
    *out << pace.name;
}

class SlowRecogniser : public SpeechChannelOnPocketSphinx, public ::testing::WithParamInterface<Pace>
{
};

TEST_P(SlowRecogniser, GivesEachUtteranceItsOwnLine)
{
    // At a third of the audio's pace the quiet after the programme, which keeps coming as
    // from a real input, piles up behind the utterances still to be heard. A long answer is
    // still being heard when its request is told to finish, 50 s after it opened.
    share = GetParam().share;
    ASSERT_TRUE(makeProgramme(GetParam().programme)) << "pocketsphinx-testdata is missing";
    PocketSphinxSpeechService::Options options;
    options.waitingSpeechLimitSeconds = GetParam().waitingSpeechLimitSeconds;
    start(options);
    decoders.hold();
    playProgramme();
    hearTheRest(utterances.size());
    decoders.release();

    expectLinesOf(utterances);
    EXPECT_EQ(errors, QStringList()) << "nothing had to go, and the recogniser never stopped";
}

const QList<Said> fourUtterances {{{1}}, {{2}}, {{4}}, {{3}}};
// 34 s of speech with short pauses (at half the pace, heard until about 70 s), then two short
// utterances after quiets of 3 s; 14 s of it at a quarter (heard until about 56 s).
const QList<Said> aLongAnswer {{{0, 1, 2, 3, 4, 0}, 3}, {{1}, 3}, {{4}, 3}};
const QList<Said> anAnswerOfFourteenSeconds {{{0, 3}, 3}, {{1}, 3}, {{4}, 3}};

INSTANTIATE_TEST_SUITE_P(SpeechChannelOnPocketSphinx, SlowRecogniser,
    ::testing::Values(Pace {"AtHalfTheAudiosPace", 0.5, fourUtterances}, Pace {"AtAThird", 1.0 / 3, fourUtterances},
        Pace {"ALongAnswerThroughTheRotationAtHalfThePace", 0.5, aLongAnswer, 30},
        Pace {"AnAnswerOfFourteenSecondsThroughTheRotationAtAQuarter", 0.25, anAnswerOfFourteenSeconds}),
    [](const ::testing::TestParamInfo<Pace> &info) { return std::string(info.param.name); });

TEST_F(SpeechChannelOnPocketSphinx, LinesKeepTheirPlaceWhateverWasShortenedOrWentBeforeThem)
{
    // Six utterances, each followed by 4 s of quiet that waits shortened. The recogniser hears
    // nothing while the first five arrive, so too much speech waits and the oldest line goes;
    // then it hears a third of what arrives, through the lines that follow one another.
    ASSERT_TRUE(makeProgramme(QList<Said> {{{0}, 4}, {{1}, 4}, {{2}, 4}, {{3}, 4}, {{4}, 4}, {{1}, 4}}))
        << "pocketsphinx-testdata is missing";
    start({});
    decoders.hold();
    feed(utterances.at(5).start);
    ASSERT_EQ(errors, QStringList {droppedText});
    share = 1.0 / 3;
    playProgramme();
    hearTheRest(utterances.size() - 1);
    decoders.release();
    EXPECT_EQ(errors, QStringList {droppedText});
    expectLinesOf(utterances.mid(1));
}

TEST_F(SpeechChannelOnPocketSphinx, SteadyNoiseThroughRotationsAtAThirdOfThePaceNeedsNoTimeout)
{
    // A hum loud enough to open a request, in which the recogniser hears no speech, so only
    // the rotation ends it; at a third of the pace the recogniser needs longer than 5 s to
    // reach that end.
    share = 1.0 / 3;
    programme = QList<float>(qsizetype(rate * 110), 0.0f);
    quint32 seed = 7;
    for (float &sample : programme) {
        seed = seed * 1664525u + 1013904223u;
        sample = 0.002f * (float((seed >> 8) % 2001) / 1000.0f - 1.0f);
    }
    start({});
    decoders.hold();
    playProgramme();
    decoders.release();
    EXPECT_EQ(errors, QStringList());
}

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
