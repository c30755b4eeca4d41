#include "platform/speech/PocketSphinxSpeechService.h"

#include "platform/speech/StreamingResampler.h"
#include "support/HeldSpeechDecoders.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace brivane {
namespace pocket_sphinx_speech_service_test {

struct Call {
    std::optional<SpeechRecognitionUpdate> update;
    std::optional<SpeechRecognizerError> error;
    int sequence = 0;
};

// "go forward ten meters", 16 kHz 16-bit, as 48 kHz float blocks of 20 ms.
QList<AudioBuffer> goForwardAt48k()
{
    QFile file(QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> samples(std::size_t(bytes.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        qint16 value;
        std::memcpy(&value, bytes.constData() + 2 * i, 2);
        samples[i] = float(value) / 32768.0f;
    }
    StreamingResampler up(16000, 48000);
    std::vector<float> upsampled;
    up.process(samples.data(), qsizetype(samples.size()), upsampled);
    up.flush(upsampled);

    QList<AudioBuffer> buffers;
    constexpr std::size_t block = 960;
    for (std::size_t i = 0; i < upsampled.size(); i += block) {
        const std::size_t count = std::min(block, upsampled.size() - i);
        buffers.append(AudioBuffer::fromFloats(48000, QList<float>(upsampled.begin() + qsizetype(i),
                                                                   upsampled.begin() + qsizetype(i + count))));
    }
    return buffers;
}

class Recording
{
public:
    SpeechResultHandler handler()
    {
        return [this](const auto &update, const auto &error, int sequence) { calls.append({update, error, sequence}); };
    }
    bool waitForEnd(int timeoutMs = 60000)
    {
        return QTest::qWaitFor(
            [this] { return !calls.isEmpty() && (calls.last().error || (calls.last().update && calls.last().update->final)); },
            timeoutMs);
    }
    QList<Call> calls;
};

TEST(PocketSphinxSpeechService, RecognisesRealSpeechWithPartialsThenAFinalResult)
{
    PocketSphinxSpeechService service;
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());

    const QList<AudioBuffer> audio = goForwardAt48k();
    ASSERT_FALSE(audio.isEmpty());
    Recording recording;
    const auto session = service.begin(false, recording.handler());
    for (const AudioBuffer &buffer : audio)
        session->append(buffer);
    session->finish();
    ASSERT_TRUE(recording.waitForEnd());

    ASSERT_GE(recording.calls.size(), 2) << "expected partial results before the final one";
    for (qsizetype i = 0; i < recording.calls.size(); ++i) {
        const Call &call = recording.calls.at(i);
        EXPECT_EQ(call.sequence, i + 1);
        EXPECT_FALSE(call.error.has_value());
        ASSERT_TRUE(call.update.has_value());
        EXPECT_EQ(call.update->final, i + 1 == recording.calls.size());
    }
    const SpeechRecognitionUpdate &final = *recording.calls.last().update;
    EXPECT_EQ(final.text, QStringLiteral("go forward ten meters"));
    ASSERT_EQ(final.words.size(), 4);
    double previousStart = -1;
    for (const SpeechWord &word : final.words) {
        EXPECT_GT(word.start, previousStart);
        EXPECT_GT(word.duration, 0);
        EXPECT_LT(word.start + word.duration, 3.0);
        previousStart = word.start;
    }
    EXPECT_EQ(final.text.mid(final.words[1].range.location, final.words[1].range.length), QStringLiteral("forward"));

    // Every request counts its calls from 1 again.
    Recording second;
    const auto again = service.begin(false, second.handler());
    for (const AudioBuffer &buffer : audio)
        again->append(buffer);
    again->finish();
    ASSERT_TRUE(second.waitForEnd());
    EXPECT_EQ(second.calls.first().sequence, 1);
    EXPECT_EQ(second.calls.last().update->text, QStringLiteral("go forward ten meters"));
}

QList<AudioBuffer> silenceAt48k(double seconds)
{
    QList<AudioBuffer> buffers;
    for (int i = 0; i < int(seconds * 50); ++i)
        buffers.append(AudioBuffer::fromFloats(48000, QList<float>(960, 0.0f)));
    return buffers;
}

double secondsOf(const QList<AudioBuffer> &buffers)
{
    double seconds = 0;
    for (const AudioBuffer &buffer : buffers)
        seconds += buffer.durationSeconds();
    return seconds;
}

// Where each buffer lies when they are given one after another from `start` on.
QList<double> offsetsOf(const QList<AudioBuffer> &buffers, double start)
{
    QList<double> offsets;
    for (const AudioBuffer &buffer : buffers) {
        offsets.append(start);
        start += buffer.durationSeconds();
    }
    return offsets;
}

const SpeechWord &firstWord(const Call &call)
{
    static const SpeechWord none;
    return call.update && !call.update->words.isEmpty() ? call.update->words.first() : none;
}

TEST(PocketSphinxSpeechService, WordTimesCountFromTheRequestsOwnFirstAudio)
{
    PocketSphinxSpeechService::Options options;
    options.finalPause = 0; // only finish() ends a request here
    PocketSphinxSpeechService service(options);
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
    const QList<AudioBuffer> speech = goForwardAt48k();
    ASSERT_FALSE(speech.isEmpty());
    const double speechSeconds = speech.size() * 0.02;

    // Alone, then again in later requests of the same decoder: after a second of silence,
    // and twice with a pause between, which closes the decoder's utterance in between.
    // The decoder is held while the audio is given, so it all waits and long quiet in it is
    // shortened: word times still count the audio as given.
    const auto decode = [&service](const QList<QList<AudioBuffer>> &parts) {
        Recording recording;
        test::HeldSpeechDecoders decoders;
        decoders.hold();
        const auto session = service.begin(false, recording.handler());
        for (const QList<AudioBuffer> &part : parts) {
            for (const AudioBuffer &buffer : part)
                session->append(buffer);
        }
        session->finish();
        decoders.release();
        EXPECT_TRUE(recording.waitForEnd());
        return recording.calls.isEmpty() ? Call {} : recording.calls.last();
    };
    const Call alone = decode({speech});
    ASSERT_EQ(alone.update->text, QStringLiteral("go forward ten meters"));
    const double go = firstWord(alone).start;

    const Call later = decode({silenceAt48k(1), speech});
    ASSERT_EQ(later.update->text, QStringLiteral("go forward ten meters"));
    EXPECT_NEAR(firstWord(later).start, 1 + go, 0.05);

    const Call twice = decode({speech, silenceAt48k(1.5), speech});
    ASSERT_EQ(twice.update->text, QStringLiteral("go forward ten meters go forward ten meters"));
    ASSERT_EQ(twice.update->words.size(), 8);
    EXPECT_NEAR(twice.update->words[0].start, go, 0.05);
    EXPECT_NEAR(twice.update->words[4].start, speechSeconds + 1.5 + go, 0.05);

    // Audio given at its place, as audio handed back with quiet left out is: a gap of 20 s
    // before the second take, and the pause between them is the 1.5 s given.
    Recording placed;
    const auto session = service.begin(false, placed.handler());
    const QList<AudioBuffer> firstTake = speech + silenceAt48k(1.5);
    const QList<double> firstPlaces = offsetsOf(firstTake, 0);
    const QList<double> secondPlaces = offsetsOf(speech, secondsOf(firstTake) + 20);
    for (qsizetype i = 0; i < firstTake.size(); ++i)
        session->append(firstTake.at(i), firstPlaces.at(i));
    for (qsizetype i = 0; i < secondPlaces.size(); ++i)
        session->append(speech.at(i), secondPlaces.at(i));
    session->finish();
    ASSERT_TRUE(placed.waitForEnd());
    const SpeechRecognitionUpdate &gapped = *placed.calls.last().update;
    ASSERT_EQ(gapped.text, QStringLiteral("go forward ten meters go forward ten meters"));
    EXPECT_NEAR(gapped.words[0].start, go, 0.05);
    EXPECT_NEAR(gapped.words[4].start, speechSeconds + 1.5 + 20 + go, 0.05);
}

TEST(PocketSphinxSpeechService, ARequestEndsWhereItWasToldToAndWhatFollowsComesBack)
{
    // A decoder far behind is told to finish: it gets there in its own time, and what the
    // request is given meanwhile is not heard in it but handed back at its place.
    PocketSphinxSpeechService::Options options;
    options.finalPause = 0; // no quiet ends the request here
    PocketSphinxSpeechService service(options);
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
    const QList<AudioBuffer> take = goForwardAt48k();
    ASSERT_FALSE(take.isEmpty());
    const double takeSeconds = secondsOf(take);
    test::HeldSpeechDecoders decoders;
    decoders.hold();

    Recording recording;
    const auto session = service.begin(false, recording.handler());
    ASSERT_TRUE(session->keepsAudioAfterFinish());
    for (const AudioBuffer &buffer : take)
        EXPECT_FALSE(session->append(buffer));
    session->finish();
    for (const AudioBuffer &buffer : take)
        EXPECT_FALSE(session->append(buffer));
    EXPECT_EQ(session->heardSeconds(), 0);
    decoders.release();
    ASSERT_TRUE(recording.waitForEnd());
    ASSERT_TRUE(recording.calls.last().update.has_value());
    EXPECT_EQ(recording.calls.last().update->text, QStringLiteral("go forward ten meters"));
    EXPECT_NEAR(session->heardSeconds(), takeSeconds, 1e-6);

    // Given once the request has ended, audio is handed back as well.
    const QList<AudioBuffer> late = silenceAt48k(0.2);
    for (const AudioBuffer &buffer : late)
        session->append(buffer);
    const QList<SpeechUnheardAudio> unheard = session->takeUnheardAudio();
    const QList<double> places = offsetsOf(take + late, takeSeconds);
    ASSERT_EQ(unheard.size(), places.size());
    for (qsizetype i = 0; i < unheard.size(); ++i)
        EXPECT_NEAR(unheard.at(i).offset, places.at(i), 1e-6) << i;
    EXPECT_EQ(unheard.first().buffer.monoSamples(), take.first().monoSamples());
    EXPECT_TRUE(session->takeUnheardAudio().isEmpty()) << "taken once";
    EXPECT_FALSE(session->append(take.first())) << "the request hears nothing more";
    EXPECT_LE(service.decodedSeconds(), takeSeconds + 0.1) << "what followed the end was not decoded";
}

TEST(PocketSphinxSpeechService, TheAudioOfARequestStillWaitingIsHandedBackWhole)
{
    // A decoder that makes no progress: the caller gives up on the request and takes back all
    // it was given, before and after it was told to finish; none of it is decoded.
    PocketSphinxSpeechService service;
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
    const QList<AudioBuffer> take = goForwardAt48k();
    ASSERT_FALSE(take.isEmpty());
    test::HeldSpeechDecoders decoders;
    decoders.hold();
    Recording recording;
    const auto session = service.begin(false, recording.handler());
    for (const AudioBuffer &buffer : take)
        session->append(buffer);
    session->finish();
    for (const AudioBuffer &buffer : take)
        session->append(buffer);
    const QList<SpeechUnheardAudio> unheard = session->takeUnheardAudio();
    ASSERT_EQ(unheard.size(), 2 * take.size());
    EXPECT_NEAR(unheard.last().offset, offsetsOf(take + take, 0).last(), 1e-6);

    // The next request is heard as if the first had never been.
    Recording next;
    const auto again = service.begin(false, next.handler());
    for (const AudioBuffer &buffer : take)
        again->append(buffer);
    again->finish();
    decoders.release();
    ASSERT_TRUE(next.waitForEnd());
    EXPECT_EQ(next.calls.last().update->text, QStringLiteral("go forward ten meters"));
    EXPECT_LE(service.decodedSeconds(), secondsOf(take) + 0.1);
    QTest::qWait(50);
    EXPECT_TRUE(recording.calls.isEmpty()) << "the request given up reports nothing";
}

TEST(PocketSphinxSpeechService, AQuietAfterSpeechEndsTheRequestWithItsFinalResult)
{
    PocketSphinxSpeechService service;
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
    Recording recording;
    const auto session = service.begin(false, recording.handler());
    for (const AudioBuffer &buffer : goForwardAt48k() + silenceAt48k(2.5))
        session->append(buffer);
    // No finish(): the quiet alone ends the request, and speech given to it afterwards goes
    // nowhere.
    ASSERT_TRUE(recording.waitForEnd());
    for (const AudioBuffer &buffer : goForwardAt48k())
        session->append(buffer);
    QTest::qWait(1500);
    ASSERT_TRUE(recording.calls.last().update.has_value());
    EXPECT_TRUE(recording.calls.last().update->final);
    EXPECT_EQ(recording.calls.last().update->text, QStringLiteral("go forward ten meters"));
    for (const Call &call : recording.calls.mid(0, recording.calls.size() - 1))
        EXPECT_FALSE(call.update && call.update->final);

    // The pause between two takes of the clip (about 1.1 s of quiet) keeps it open: words of
    // the second take come in the same request, and nothing before them was final.
    Recording shortPause;
    const auto open = service.begin(false, shortPause.handler());
    const QList<AudioBuffer> take = goForwardAt48k();
    const double takeSeconds = take.size() * 0.02;
    for (const AudioBuffer &buffer : take + take)
        open->append(buffer);
    const auto pastThePause = [&shortPause, takeSeconds] {
        return std::any_of(shortPause.calls.cbegin(), shortPause.calls.cend(), [takeSeconds](const Call &call) {
            return call.error || (call.update && call.update->final)
                || (call.update && !call.update->words.isEmpty() && call.update->words.last().start >= takeSeconds);
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(pastThePause, 60000));
    for (const Call &call : std::as_const(shortPause.calls)) {
        ASSERT_TRUE(call.update.has_value());
        EXPECT_FALSE(call.update->final) << call.update->text.toStdString();
    }
    open->finish();
    ASSERT_TRUE(shortPause.waitForEnd());
    EXPECT_EQ(shortPause.calls.last().update->text, QStringLiteral("go forward ten meters go forward ten meters"));
}

TEST(PocketSphinxSpeechService, ADecoderThatFellBehindEndsTheRequestAtTheQuietAndHandsBackTheAudioAfterIt)
{
    // On a busy computer the decoder runs behind the live audio: when it reaches a quiet,
    // the speech after it has long been given to the same request. It is neither joined to
    // the line before the quiet nor lost.
    PocketSphinxSpeechService service;
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
    test::HeldSpeechDecoders decoders;
    decoders.hold();

    const QList<AudioBuffer> take = goForwardAt48k();
    ASSERT_FALSE(take.isEmpty());
    const double takeSeconds = secondsOf(take);
    const QList<AudioBuffer> given = take + silenceAt48k(2.5) + take + silenceAt48k(2.5);
    Recording recording;
    const auto session = service.begin(false, recording.handler());
    for (const AudioBuffer &buffer : given)
        EXPECT_FALSE(session->append(buffer)) << "nothing had to go";
    decoders.release();
    ASSERT_TRUE(recording.waitForEnd());
    ASSERT_TRUE(recording.calls.last().update.has_value());
    const SpeechRecognitionUpdate &first = *recording.calls.last().update;
    EXPECT_EQ(first.text, QStringLiteral("go forward ten meters"));
    ASSERT_FALSE(first.words.isEmpty());
    const double go = first.words.first().start;
    const double spokenUntil = first.words.last().start + first.words.last().duration;
    // Audio given once the request has ended is not heard either.
    const QList<AudioBuffer> late = silenceAt48k(0.2);
    for (const AudioBuffer &buffer : late)
        session->append(buffer);

    // What follows the quiet comes back, each buffer with its place in the request's audio:
    // from within the quiet on, the second take whole; of the quiet after it, no more than
    // ends a line.
    const QList<SpeechUnheardAudio> unheard = session->takeUnheardAudio();
    const QList<AudioBuffer> all = given + late;
    ASSERT_GT(unheard.size(), 0);
    QList<double> offsets; // of each buffer given, in the request's audio
    for (double offset = 0; const AudioBuffer &buffer : all) {
        offsets.append(offset);
        offset += buffer.durationSeconds();
    }
    QList<qsizetype> places;
    for (const SpeechUnheardAudio &each : unheard) {
        const auto found = std::find_if(offsets.cbegin(), offsets.cend(),
                                        [&each](double offset) { return std::abs(offset - each.offset) < 1e-6; });
        ASSERT_NE(found, offsets.cend()) << each.offset;
        const qsizetype index = found - offsets.cbegin();
        ASSERT_EQ(each.buffer.monoSamples(), all.at(index).monoSamples()) << index;
        places.append(index);
    }
    const qsizetype secondTake = take.size() + 125;
    for (qsizetype i = secondTake; i < secondTake + take.size(); ++i)
        EXPECT_TRUE(places.contains(i)) << "the second take lost buffer " << i;
    EXPECT_LE(places.size() - take.size(), qsizetype((2.5 - 0.8 + 1.0 + 0.8 + 1.0) / 0.02) + 2);
    const double unheardFrom = unheard.first().offset;
    EXPECT_GT(unheardFrom, spokenUntil + 0.8);
    EXPECT_LT(unheardFrom, takeSeconds + 2.5);
    EXPECT_TRUE(session->takeUnheardAudio().isEmpty()) << "taken once";

    // Given to the next request, it is the next line.
    Recording next;
    const auto nextSession = service.begin(false, next.handler());
    for (const SpeechUnheardAudio &each : unheard)
        nextSession->append(each.buffer);
    ASSERT_TRUE(next.waitForEnd());
    ASSERT_TRUE(next.calls.last().update.has_value());
    EXPECT_EQ(next.calls.last().update->text, QStringLiteral("go forward ten meters"));
    for (const Recording *each : {&recording, &next}) {
        const auto finals = std::count_if(each->calls.cbegin(), each->calls.cend(),
            [](const Call &call) { return call.update && call.update->final; });
        EXPECT_EQ(finals, 1);
    }
    (void)go;
}

TEST(PocketSphinxSpeechService, SilenceEndsAsAnEmptyFinalResult)
{
    PocketSphinxSpeechService service;
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
    Recording recording;
    const auto session = service.begin(false, recording.handler());
    for (int i = 0; i < 50; ++i)
        session->append(AudioBuffer::fromFloats(48000, QList<float>(960, 0.0f)));
    session->finish();
    ASSERT_TRUE(recording.waitForEnd());
    ASSERT_EQ(recording.calls.size(), 1);
    ASSERT_TRUE(recording.calls.first().update.has_value());
    EXPECT_TRUE(recording.calls.first().update->final);
    EXPECT_TRUE(recording.calls.first().update->text.isEmpty());
    EXPECT_TRUE(recording.calls.first().update->words.isEmpty());
}

TEST(PocketSphinxSpeechService, ACancelledRequestReportsNothingMore)
{
    PocketSphinxSpeechService service;
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
    Recording cancelled;
    const auto session = service.begin(false, cancelled.handler());
    for (const AudioBuffer &buffer : goForwardAt48k())
        session->append(buffer);
    session->cancel();
    session->finish();

    // A request opened afterwards still works, and the cancelled one stays silent.
    Recording next;
    const auto after = service.begin(false, next.handler());
    after->append(AudioBuffer::fromFloats(48000, QList<float>(960, 0.0f)));
    after->finish();
    ASSERT_TRUE(next.waitForEnd());
    QTest::qWait(50);
    EXPECT_TRUE(cancelled.calls.isEmpty());
}

// About a minute of speech, queued far faster than it can be decoded.
QList<AudioBuffer> aMinuteOfSpeech()
{
    const QList<AudioBuffer> clip = goForwardAt48k();
    QList<AudioBuffer> audio;
    double seconds = 0;
    while (!clip.isEmpty() && seconds < 60) {
        audio += clip;
        for (const AudioBuffer &buffer : clip)
            seconds += buffer.durationSeconds();
    }
    return audio;
}

TEST(PocketSphinxSpeechService, TheWaitingAudioOfACancelledOrReplacedRequestIsNeverDecoded)
{
    // A new request must not wait behind audio nobody wants any more: a recogniser that
    // fell behind catches up, and a pause stops the decoding work at once. The decoder is
    // held until the next request is given, so none of the minute may be decoded (what it
    // heard of it would also tune it to that speech, by however far it got).
    for (const bool cancelFirst : {true, false}) {
        SCOPED_TRACE(cancelFirst ? "cancelled" : "replaced");
        PocketSphinxSpeechService service;
        ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
        test::HeldSpeechDecoders decoders;
        decoders.hold();
        Recording abandoned;
        const auto old = service.begin(false, abandoned.handler());
        for (const AudioBuffer &buffer : aMinuteOfSpeech())
            old->append(buffer);
        if (cancelFirst)
            old->cancel();

        Recording next;
        const auto session = service.begin(false, next.handler());
        const QList<AudioBuffer> take = goForwardAt48k();
        for (const AudioBuffer &buffer : take)
            session->append(buffer);
        session->finish();
        decoders.release();
        ASSERT_TRUE(next.waitForEnd());
        EXPECT_EQ(next.calls.last().update->text, QStringLiteral("go forward ten meters"));
        EXPECT_LE(service.decodedSeconds(), secondsOf(take) + 0.1) << "the abandoned minute was decoded";
        QTest::qWait(50);
        EXPECT_FALSE(std::any_of(abandoned.calls.cbegin(), abandoned.calls.cend(),
                                 [](const Call &call) { return call.update && call.update->final; }));
    }
}

TEST(PocketSphinxSpeechService, SpeechBeyondTheLimitGoesAndTheAppendSaysSo)
{
    // A minute of speech without a quiet long enough to end a line, given while the decoder
    // is held: it cannot all wait. Its beginning does, and the request says so once, when the
    // rest starts to go.
    PocketSphinxSpeechService::Options options;
    options.waitingSpeechLimitSeconds = 5;
    PocketSphinxSpeechService service(options);
    ASSERT_TRUE(service.prepare(QStringLiteral("en-US"), false).has_value());
    test::HeldSpeechDecoders decoders;
    decoders.hold();
    Recording recording;
    const auto session = service.begin(false, recording.handler());
    int said = 0;
    for (const AudioBuffer &buffer : aMinuteOfSpeech())
        said += session->append(buffer) ? 1 : 0;
    EXPECT_EQ(said, 1);
    EXPECT_LE(service.waitingSeconds(), 2 * 5.0);
    session->finish();
    decoders.release();
    ASSERT_TRUE(recording.waitForEnd());
    ASSERT_TRUE(recording.calls.last().update.has_value());
    EXPECT_TRUE(recording.calls.last().update->final);
    EXPECT_TRUE(recording.calls.last().update->text.startsWith(u"go forward ten meters go forward"_qs))
        << recording.calls.last().update->text.toStdString();
    EXPECT_GE(service.decodedSeconds(), 4.5);
    EXPECT_LE(service.decodedSeconds(), 2 * 5.0);
}

TEST(PocketSphinxSpeechService, ChannelsShareOneLoadedLanguageModel)
{
    ASSERT_EQ(PocketSphinxSpeechService::loadedLanguageModels(), 0);
    {
        PocketSphinxSpeechService interviewer;
        PocketSphinxSpeechService candidate;
        ASSERT_TRUE(interviewer.prepare(QStringLiteral("en-US"), false).has_value());
        ASSERT_TRUE(candidate.prepare(QStringLiteral("en-US"), false).has_value());

        // Both decode at once, each its own stream, with the same result as alone.
        Recording first;
        Recording second;
        const auto a = interviewer.begin(false, first.handler());
        const auto b = candidate.begin(false, second.handler());
        for (const AudioBuffer &buffer : goForwardAt48k()) {
            a->append(buffer);
            b->append(buffer);
        }
        a->finish();
        b->finish();
        ASSERT_TRUE(first.waitForEnd());
        ASSERT_TRUE(second.waitForEnd());
        EXPECT_EQ(first.calls.last().update->text, QStringLiteral("go forward ten meters"));
        EXPECT_EQ(second.calls.last().update->text, QStringLiteral("go forward ten meters"));
        EXPECT_EQ(PocketSphinxSpeechService::loadedLanguageModels(), 1);

        // Decoders with other settings get a model of their own.
        PocketSphinxSpeechService::Options other;
        other.decoderArguments = {QStringLiteral("-lw"), QStringLiteral("7.0")};
        PocketSphinxSpeechService third(other);
        ASSERT_TRUE(third.prepare(QStringLiteral("en-US"), false).has_value());
        Recording thirdRecording;
        const auto c = third.begin(false, thirdRecording.handler());
        c->finish();
        ASSERT_TRUE(thirdRecording.waitForEnd());
        EXPECT_EQ(PocketSphinxSpeechService::loadedLanguageModels(), 2);
    }
    EXPECT_EQ(PocketSphinxSpeechService::loadedLanguageModels(), 0) << "the model goes with the last channel";
}

TEST(PocketSphinxSpeechService, LocalesWithoutAModelAreUnavailable)
{
    PocketSphinxSpeechService service;
    EXPECT_TRUE(service.supportsLocale(QStringLiteral("en-US")));
    EXPECT_TRUE(service.supportsOnDeviceRecognition(QStringLiteral("en-US")));
    EXPECT_FALSE(service.supportsLocale(QStringLiteral("zh-CN")));
    for (const bool allowNetwork : {false, true}) {
        const auto prepared = service.prepare(QStringLiteral("zh-CN"), allowNetwork);
        ASSERT_FALSE(prepared.has_value());
        EXPECT_EQ(prepared.error().description(),
                  QStringLiteral("Speech recognition for zh-CN is unavailable on this computer."));
    }
}

TEST(PocketSphinxSpeechService, ARequestWithoutAModelFailsWithTheRecognisersError)
{
    PocketSphinxSpeechService service({QStringLiteral("/nonexistent"), {}, 0.3});
    Recording recording;
    const auto session = service.begin(false, recording.handler());
    session->append(AudioBuffer::fromFloats(48000, QList<float>(960, 0.0f)));
    session->finish();
    ASSERT_TRUE(recording.waitForEnd());
    ASSERT_EQ(recording.calls.size(), 1);
    EXPECT_FALSE(recording.calls.first().update.has_value());
    ASSERT_TRUE(recording.calls.first().error.has_value());
    EXPECT_EQ(recording.calls.first().error->domain, QStringLiteral("pocketsphinx"));
    EXPECT_EQ(recording.calls.first().error->code, PocketSphinxSpeechService::modelUnavailable);
    EXPECT_EQ(recording.calls.first().sequence, 1);
}

} // namespace
} // namespace brivane
