// Real-time factor and word error rate of on-device recognition, on the LibriVox clips of
// pocketsphinx-testdata: through the speech layer as the live path feeds it (48 kHz
// blocks of 20 ms), with one and with two streams at once, against PocketSphinx's own
// defaults on the same files. Also the memory two channels take (in a fresh process), and
// how long a short request waits after a minute of audio was queued and cancelled.
//
//   build/dev/bench/SpeechRecognitionBench

#include "platform/speech/PocketSphinxFileDecoder.h"
#include "platform/speech/PocketSphinxSpeechService.h"
#include "support/SpeechEvaluation.h"
#include "platform/speech/StreamingResampler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace brivane;
using SpeechEvaluation::WordErrors;

constexpr double captureRate = 48000;
constexpr qsizetype blockFrames = 960; // 20 ms

struct Clip {
    SpeechEvaluation::Recording recording;
    QList<float> samples16k;
    QList<AudioBuffer> blocks; // at the capture rate
    double seconds = 0;
};

const QList<Clip> &clips()
{
    static const QList<Clip> loaded = [] {
        QList<Clip> result;
        for (const auto &recording : SpeechEvaluation::libriVoxRecordings()) {
            const auto samples = SpeechEvaluation::readWav(recording.path);
            if (!samples)
                continue;
            Clip clip{recording, samples->mono, {}, double(samples->mono.size()) / samples->sampleRate};
            StreamingResampler up(samples->sampleRate, captureRate);
            std::vector<float> upsampled;
            up.process(samples->mono.constData(), samples->mono.size(), upsampled);
            up.flush(upsampled);
            for (std::size_t at = 0; at < upsampled.size(); at += blockFrames) {
                const auto end = std::min(upsampled.size(), at + std::size_t(blockFrames));
                clip.blocks.append(AudioBuffer::fromFloats(
                    captureRate, QList<float>(upsampled.begin() + qsizetype(at), upsampled.begin() + qsizetype(end))));
            }
            result.append(clip);
        }
        return result;
    }();
    return loaded;
}

double totalSeconds()
{
    double seconds = 0;
    for (const Clip &clip : clips())
        seconds += clip.seconds;
    return seconds;
}

// One stream: a service, its open request and the text it ended with.
struct Stream {
    PocketSphinxSpeechService service;
    std::shared_ptr<SpeechRecognitionSession> session;
    std::optional<QString> final;
    QEventLoop *waiting = nullptr;

    Stream() { (void)service.prepare(QStringLiteral("en-US"), false); }

    void open()
    {
        final.reset();
        session = service.begin(false, [this](const auto &update, const auto &, int) {
            if (update && !update->final)
                return;
            final = update ? update->text : QString();
            if (waiting != nullptr)
                waiting->quit();
        });
    }
};

// Sleeps in the event loop (no polling, which would take a core from the decoders).
void waitForFinals(const QList<Stream *> &streams)
{
    auto done = [&] { return std::all_of(streams.begin(), streams.end(), [](Stream *s) { return s->final.has_value(); }); };
    QEventLoop loop;
    for (Stream *stream : streams)
        stream->waiting = &loop;
    const QDeadlineTimer deadline(std::chrono::seconds(120));
    while (!done() && !deadline.hasExpired()) {
        QTimer::singleShot(int(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (Stream *stream : streams)
        stream->waiting = nullptr;
}

// Decodes every clip on each stream at once; gives the wall time and the errors of the
// first stream.
std::pair<double, WordErrors> decodeAll(const QList<Stream *> &streams)
{
    WordErrors errors;
    QElapsedTimer timer;
    timer.start();
    for (const Clip &clip : clips()) {
        for (Stream *stream : streams)
            stream->open();
        for (const AudioBuffer &block : clip.blocks) {
            for (Stream *stream : streams)
                stream->session->append(block);
        }
        for (Stream *stream : streams)
            stream->session->finish();
        waitForFinals(streams);
        errors += SpeechEvaluation::wordErrors(clip.recording.reference, streams.first()->final.value_or(QString()));
    }
    return {double(timer.nsecsElapsed()) / 1e9, errors};
}

void reportLive(benchmark::State &state, int streamCount)
{
    if (clips().isEmpty()) {
        state.SkipWithError("pocketsphinx-testdata is not installed");
        return;
    }
    std::vector<std::unique_ptr<Stream>> owned;
    QList<Stream *> streams;
    for (int i = 0; i < streamCount; ++i) {
        owned.push_back(std::make_unique<Stream>());
        streams.append(owned.back().get());
    }
    (void)decodeAll(streams); // loads the models and settles the adaptive state

    double seconds = 0;
    WordErrors errors;
    for (auto _ : state) {
        const auto [elapsed, iterationErrors] = decodeAll(streams);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        errors = iterationErrors;
    }
    state.counters["rtf_per_stream"] = seconds / double(state.iterations()) / totalSeconds();
    state.counters["wer"] = errors.rate();
    state.counters["audio_s"] = totalSeconds();
}

void BM_SpeechLayerOneStream(benchmark::State &state) { reportLive(state, 1); }
void BM_SpeechLayerTwoStreams(benchmark::State &state) { reportLive(state, 2); }

// PocketSphinx's own way: a fresh default decoder per file; only decoding is timed.
void BM_PocketSphinxDefaults(benchmark::State &state)
{
    const auto model = PocketSphinxModel::find(PocketSphinxModel::defaultRoot, QStringLiteral("en-US"));
    if (clips().isEmpty() || !model) {
        state.SkipWithError("pocketsphinx-testdata or the en-US model is not installed");
        return;
    }
    double seconds = 0;
    WordErrors errors;
    for (auto _ : state) {
        double elapsed = 0;
        errors = {};
        for (const Clip &clip : clips()) {
            PocketSphinxFileDecoder decoder(*model);
            QElapsedTimer timer;
            timer.start();
            const QString text = decoder.decode(clip.samples16k);
            elapsed += double(timer.nsecsElapsed()) / 1e9;
            errors += SpeechEvaluation::wordErrors(clip.recording.reference, text);
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.counters["rtf_per_stream"] = seconds / double(state.iterations()) / totalSeconds();
    state.counters["wer"] = errors.rate();
    state.counters["audio_s"] = totalSeconds();
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// The argument that makes this program measure two channels' memory and exit.
constexpr const char *twoChannelsProbe = "--two-channels-memory-probe";

// In a process of its own: the resident memory two channels' recognisers add once both have
// decoded every clip, in MB, on standard output.
int probeTwoChannelsMemory()
{
    if (clips().isEmpty())
        return 1;
    const double before = residentMegabytes();
    Stream interviewer;
    Stream candidate;
    (void)decodeAll({&interviewer, &candidate});
    std::printf("%.1f %d\n", residentMegabytes() - before, PocketSphinxSpeechService::loadedLanguageModels());
    return 0;
}

// Resident memory that two channels' recognisers add once both have decoded. Measured in a
// fresh process, since the models other cases loaded stay loaded in this one: the figure
// then does not depend on which cases ran before.
void BM_TwoChannelsMemory(benchmark::State &state)
{
    if (clips().isEmpty()) {
        state.SkipWithError("pocketsphinx-testdata is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(twoChannelsProbe)});
        if (!probe.waitForFinished(600000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        const QList<QByteArray> figures = probe.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2) {
            state.SkipWithError("the measuring process gave no figure");
            return;
        }
        state.counters["rss_mb"] = figures[0].toDouble();
        state.counters["language_models"] = figures[1].toDouble();
    }
}

// A short request right after a minute of queued audio was cancelled: only its own audio
// should stand between it and its final result.
void BM_RequestAfterACancelledMinute(benchmark::State &state)
{
    if (clips().isEmpty()) {
        state.SkipWithError("pocketsphinx-testdata is not installed");
        return;
    }
    Stream stream;
    (void)decodeAll({&stream});
    QList<AudioBuffer> minute;
    double seconds = 0;
    while (seconds < 60) {
        for (const Clip &clip : clips()) {
            minute += clip.blocks;
            seconds += clip.seconds;
        }
    }
    const Clip &shortest = *std::min_element(
        clips().begin(), clips().end(), [](const Clip &a, const Clip &b) { return a.seconds < b.seconds; });
    for (auto _ : state) {
        stream.open();
        for (const AudioBuffer &block : minute)
            stream.session->append(block);
        stream.session->cancel();

        QElapsedTimer timer;
        timer.start();
        stream.open();
        for (const AudioBuffer &block : shortest.blocks)
            stream.session->append(block);
        stream.session->finish();
        waitForFinals({&stream});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["request_audio_s"] = shortest.seconds;
}

BENCHMARK(BM_PocketSphinxDefaults)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpeechLayerOneStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpeechLayerTwoStreams)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TwoChannelsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RequestAfterACancelledMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], twoChannelsProbe) == 0) {
        QCoreApplication app(argc, argv);
        return probeTwoChannelsMemory();
    }
    return brivane::qtBenchmarkMain(argc, argv);
}
