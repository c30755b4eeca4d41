#include "platform/speech/PocketSphinxSpeechService.h"

#include "platform/speech/Pcm16.h"
#include "platform/speech/PocketSphinxRuntime.h"
#include "platform/speech/QuietDetector.h"
#include "platform/speech/SpeechBacklog.h"
#include "platform/speech/StreamingResampler.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

namespace brivane {

namespace {

constexpr double decoderRate = 16000;
constexpr double framesPerSecond = 100; // the decoder's default frame rate
// Of a long quiet waiting for a decoder that runs behind: what is kept after the final pause
// (the quiet after the last word that the decoder still takes for speech, its default
// -vad_postspeech of 50 frames, and as much again to spare), and the end kept to lead into
// the next line.
constexpr double lineEndMargin = 0.5 + 0.5;
constexpr double leadIn = 0.5;
// Of all the audio that waits, seconds for each second of speech that may wait: room for
// lines of a fifth of a second, each with the quiet that ends it.
constexpr double allWaitingPerSpeechSecond = 15;

struct TimedWord {
    QString text;
    double start = 0;
    double duration = 0;
};

SpeechRecognitionUpdate makeUpdate(const QList<TimedWord> &words, bool final)
{
    SpeechRecognitionUpdate update;
    update.final = final;
    for (const TimedWord &word : words) {
        if (!update.text.isEmpty())
            update.text += u' ';
        update.words.append({word.start, word.duration, {update.text.size(), word.text.size()}});
        update.text += word.text;
    }
    return update;
}

// Fillers ("<s>", "<sil>", "[NOISE]") are not words; "word(2)" names a pronunciation.
std::optional<QString> spokenWord(const char *raw)
{
    if (raw == nullptr || raw[0] == '\0' || raw[0] == '<' || raw[0] == '[' || raw[0] == '+')
        return std::nullopt;
    QString word = QString::fromUtf8(raw);
    const qsizetype variant = word.indexOf(u'(');
    if (variant > 0)
        word.truncate(variant);
    return word;
}

} // namespace

// What a request shares between the GUI thread and the decoder thread.
struct PocketSphinxRequestLink {
    SpeechResultHandler handler;
    QObject *receiver = nullptr; // outlives every queued call (see the service's destructor)
    std::atomic<int> sequence{0};
    std::atomic<bool> cancelled{false};
};
using RequestLink = PocketSphinxRequestLink;

// One step for a decoder, in the order the GUI thread asked for them.
struct PocketSphinxCommand {
    enum Kind { load, begin, audio, finish, cancel };
    Kind kind = audio;
    quint64 request = 0;
    std::shared_ptr<RequestLink> link; // begin
    AudioBuffer buffer;                // audio
    double offset = 0;                 // audio: seconds from the request's first audio
    PocketSphinxModel model;           // load
};
using DecoderCommand = PocketSphinxCommand;

class PocketSphinxDecoder;

// The steps waiting for one decoder, shared by its service, the service's sessions and the
// decoder. The GUI thread adds to it and takes back the audio of a request that was
// cancelled or replaced, so that audio is never decoded; the decoder takes one step per
// turn of the runtime thread, so the decoders sharing that thread take turns. The audio of
// the newest request waits in a backlog that shortens its quiets and lets whole lines go
// when the decoder falls too far behind. The request's end is a place in that audio: the
// decoder finishes the request when it gets there, and what was given after it goes back to
// the caller unheard, as after a quiet at which the decoder ended the request itself.
class PocketSphinxInbox
{
public:
    static std::shared_ptr<PocketSphinxInbox> create(PocketSphinxDecoder *decoder, SpeechBacklog::Limits limits)
    {
        std::shared_ptr<PocketSphinxInbox> inbox(new PocketSphinxInbox(decoder, limits));
        inbox->m_self = inbox;
        return inbox;
    }

    void post(DecoderCommand command)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr)
            return;
        m_commands.push_back(std::move(command));
        schedule();
    }

    // Audio of `request` at `offset` in its audio; true when waiting speech had to go. Audio
    // of a request that ended at a quiet is kept aside for its caller instead.
    bool postAudio(quint64 request, const AudioBuffer &buffer, double offset)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr)
            return false;
        const bool quiet = m_quiet.isQuiet(buffer);
        if (request == m_unheardRequest)
            return m_unheard.append(buffer, quiet, offset);
        if (request != m_audioRequest)
            return false;
        holdStepsAskedFor();
        const bool dropped = m_audio.append(buffer, quiet, offset);
        schedule();
        return dropped;
    }

    // The decoder finishes `request` once it has heard what was given so far.
    void postFinish(quint64 request)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr || request != m_audioRequest || m_finishAt)
            return;
        holdStepsAskedFor();
        m_finishAt = m_audio.givenSeconds();
        schedule();
    }

    // A new request replaces every earlier one: their waiting audio goes at once.
    void postBegin(DecoderCommand command)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr)
            return;
        m_audio = SpeechBacklog(m_limits);
        m_audioRequest = command.request;
        m_finishAt.reset();
        m_heardRequest = command.request;
        m_heardSeconds = 0;
        dropUnheard();
        m_commands.push_back(std::move(command));
        m_stepsBeforeAudio = m_commands.size();
        schedule();
    }

    // The request's waiting audio goes at once; the decoder then ends the request.
    void postCancel(quint64 request)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr)
            return;
        if (request == m_audioRequest) {
            m_audio = SpeechBacklog(m_limits);
            m_finishAt.reset();
        }
        if (request == m_unheardRequest)
            dropUnheard();
        m_commands.push_back(DecoderCommand{DecoderCommand::cancel, request, {}, {}, 0, {}});
        schedule();
    }

    // On the runtime thread, as the decoder ends `request` (at a quiet, or where it was asked
    // to): the request's waiting audio, and what it is given from now on, will not be decoded
    // but kept for its caller.
    void setUnheard(quint64 request)
    {
        const std::lock_guard lock(m_mutex);
        keepUnheard(request);
    }

    // The audio `request` was given that the decoder has not heard, once; the request hears
    // nothing more.
    [[nodiscard]] QList<SpeechUnheardAudio> takeUnheard(quint64 request)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr)
            return {};
        if (request == m_audioRequest) {
            keepUnheard(request);
            m_commands.push_back(DecoderCommand{DecoderCommand::cancel, request, {}, {}, 0, {}});
            schedule();
        }
        if (request != m_unheardRequest)
            return {};
        QList<SpeechUnheardAudio> unheard;
        for (SpeechBacklog::Piece &piece : m_unheard.takeAll())
            unheard.append({std::move(piece.buffer), piece.offset});
        dropUnheard();
        return unheard;
    }

    // Seconds of `request`'s audio the decoder has taken.
    [[nodiscard]] double heardSeconds(quint64 request)
    {
        const std::lock_guard lock(m_mutex);
        return request == m_heardRequest ? m_heardSeconds : 0;
    }

    // The next step, taken on the runtime thread; none when nothing waits.
    std::optional<DecoderCommand> take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_stepsBeforeAudio == 0) {
            const std::optional<double> next = m_audio.frontOffset();
            if (m_finishAt && (!next || *next >= *m_finishAt - 1e-9)) {
                m_finishAt.reset();
                return DecoderCommand{DecoderCommand::finish, m_audioRequest, {}, {}, 0, {}};
            }
            if (std::optional<SpeechBacklog::Piece> piece = m_audio.takeFront()) {
                m_heardSeconds += piece->seconds;
                return DecoderCommand{
                    DecoderCommand::audio, m_audioRequest, {}, std::move(piece->buffer), piece->offset, {}};
            }
        }
        if (m_commands.empty()) {
            m_scheduled = false;
            return std::nullopt;
        }
        DecoderCommand command = std::move(m_commands.front());
        m_commands.pop_front();
        if (m_stepsBeforeAudio > 0)
            --m_stepsBeforeAudio;
        return command;
    }

    [[nodiscard]] double waitingSeconds()
    {
        const std::lock_guard lock(m_mutex);
        return m_audio.seconds();
    }

    // Whether more waits; otherwise the decoder's turns stop until the next post.
    bool continues()
    {
        const std::lock_guard lock(m_mutex);
        m_scheduled = !m_commands.empty() || !m_audio.isEmpty() || m_finishAt.has_value();
        return m_scheduled;
    }

    // The service is going: nothing more is posted or taken.
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_decoder = nullptr;
        m_commands.clear();
        m_stepsBeforeAudio = 0;
        m_audio = SpeechBacklog(m_limits);
        m_audioRequest = 0;
        m_finishAt.reset();
        dropUnheard();
    }

private:
    // The steps asked for so far come before the audio that starts waiting now.
    void holdStepsAskedFor()
    {
        if (m_audio.isEmpty() && !m_finishAt)
            m_stepsBeforeAudio = m_commands.size();
    }

    void keepUnheard(quint64 request)
    {
        dropUnheard();
        m_unheardRequest = request;
        if (request == m_audioRequest) {
            m_unheard = std::exchange(m_audio, SpeechBacklog(m_limits));
            m_audioRequest = 0;
            m_finishAt.reset();
        }
        m_unheard.lineEndsHere();
    }

    void dropUnheard()
    {
        m_unheardRequest = 0;
        m_unheard = SpeechBacklog(m_limits);
    }

    PocketSphinxInbox(PocketSphinxDecoder *decoder, SpeechBacklog::Limits limits)
        : m_decoder(decoder)
        , m_limits(limits)
        , m_audio(limits)
        , m_unheard(limits)
    {
    }

    void schedule();

    std::weak_ptr<PocketSphinxInbox> m_self;
    std::mutex m_mutex;
    PocketSphinxDecoder *m_decoder; // null once the service is going
    SpeechBacklog::Limits m_limits;
    std::deque<DecoderCommand> m_commands; // every step but audio
    std::size_t m_stepsBeforeAudio = 0;    // of m_commands, those that come before m_audio
    quint64 m_audioRequest = 0;            // the newest request, whose audio may wait
    SpeechBacklog m_audio;
    std::optional<double> m_finishAt; // where in m_audio the request ends, once asked to
    quint64 m_heardRequest = 0;       // the newest request, and how much of it was taken
    double m_heardSeconds = 0;
    QuietDetector m_quiet; // over all the audio the service is given, in order
    bool m_scheduled = false; // a turn of the decoder is posted
    quint64 m_unheardRequest = 0; // the request that ended at a quiet, if any
    SpeechBacklog m_unheard;      // its audio the decoder will not hear
};

class PocketSphinxDecoder final : public QObject
{
public:
    PocketSphinxDecoder(PocketSphinxRuntime *runtime, const PocketSphinxSpeechService::Options &options)
        : m_runtime(runtime)
        , m_arguments(options.decoderArguments)
        , m_partialSamples(qint64(options.partialInterval * decoderRate))
        , m_finalPauseSamples(options.finalPause > 0 ? qint64(options.finalPause * decoderRate)
                                                     : std::numeric_limits<qint64>::max())
    {
    }

    ~PocketSphinxDecoder() override
    {
        endRequest();
        freeDecoder();
    }

    std::atomic<qint64> decodedSamples{0};

    // One waiting step of `inbox`; on the runtime thread.
    void takeTurn(const std::shared_ptr<PocketSphinxInbox> &inbox)
    {
        if (const std::optional<DecoderCommand> command = inbox->take()) {
            m_turnInbox = inbox.get();
            run(*command);
            m_turnInbox = nullptr;
        }
        if (inbox->continues())
            QMetaObject::invokeMethod(this, [this, inbox] { takeTurn(inbox); }, Qt::QueuedConnection);
    }

private:
    void run(const DecoderCommand &command)
    {
        switch (command.kind) {
        case DecoderCommand::load:
            load(command.model);
            break;
        case DecoderCommand::begin:
            begin(command.request, command.link);
            break;
        case DecoderCommand::audio:
            feed(command.request, command.buffer, command.offset);
            break;
        case DecoderCommand::finish:
            finish(command.request);
            break;
        case DecoderCommand::cancel:
            cancel(command.request);
            break;
        }
    }

    void load(const PocketSphinxModel &model)
    {
        if (m_decoder != nullptr && m_model == model)
            return;
        endRequest();
        freeDecoder();
        m_model = model;

        // The language model comes from the runtime, shared with the other decoders.
        QList<QByteArray> values{"-hmm", model.acousticModel.toLocal8Bit(), "-dict", model.dictionary.toLocal8Bit(),
                                 "-logfn", "/dev/null"};
        for (const QString &argument : std::as_const(m_arguments))
            values.append(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &value : values)
            argv.push_back(value.data());
        cmd_ln_t *config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), FALSE);
        if (config == nullptr) {
            m_loadError = QStringLiteral("The speech recogniser settings are not valid.");
            return;
        }
        m_decoder = ps_init(config);
        m_decoderSamples = 0;
        cmd_ln_free_r(config);
        const QString key = model.languageModel + u'\n' + m_arguments.join(u'\n');
        if (m_decoder != nullptr && !m_runtime->useLanguageModel(m_decoder, model.languageModel, key))
            freeDecoder();
        m_loadError = m_decoder == nullptr ? QStringLiteral("The speech model could not be loaded.") : QString();
    }

    void freeDecoder()
    {
        if (m_decoder == nullptr)
            return;
        ps_free(m_decoder);
        m_decoder = nullptr;
        m_runtime->releaseUnused();
    }

    void begin(quint64 request, const std::shared_ptr<RequestLink> &link)
    {
        endRequest();
        if (m_decoder == nullptr) {
            fail(link, PocketSphinxSpeechService::modelUnavailable,
                 m_loadError.isEmpty() ? QStringLiteral("No speech model is loaded.") : m_loadError);
            return;
        }
        m_request = request;
        m_link = link;
        m_samples = 0;
        m_requestStart = double(m_decoderSamples) / decoderRate;
        m_givenSeconds = 0;
        m_gaps.clear();
        m_pauseAt.reset();
        m_lastPartialAt = 0;
        m_lastText.clear();
        m_committed.clear();
        m_resampler.reset();
        startUtterance();
    }

    void feed(quint64 request, const AudioBuffer &buffer, double offset)
    {
        if (request != m_request || !m_link || m_link->cancelled.load())
            return;
        const QList<float> mono = buffer.monoSamples();
        const double rate = buffer.format().sampleRate;
        if (mono.isEmpty() || rate <= 0)
            return;
        // Audio that waited too long may have been shortened: later words keep their place.
        if (offset > m_givenSeconds + 1e-6)
            m_gaps.push_back({m_samples, (m_gaps.empty() ? 0 : m_gaps.back().second) + offset - m_givenSeconds});
        m_givenSeconds = offset + buffer.durationSeconds();
        std::vector<float> resampled;
        if (!m_resampler || m_resampler->inputRate() != rate) {
            if (m_resampler)
                m_resampler->flush(resampled);
            m_resampler = std::make_unique<StreamingResampler>(rate, decoderRate);
        }
        m_resampler->process(mono.constData(), mono.size(), resampled);
        decode(resampled);
    }

    void finish(quint64 request)
    {
        if (request != m_request || !m_link)
            return;
        if (m_resampler) {
            std::vector<float> tail;
            m_resampler->flush(tail);
            decode(tail);
        }
        if (!m_link)
            return;
        // What the request was given after it was told to finish belongs to the next one.
        if (m_turnInbox != nullptr)
            m_turnInbox->setUnheard(m_request);
        closeUtterance();
        deliver(m_link, makeUpdate(m_committed, true), std::nullopt);
        m_request = 0;
        m_link.reset();
    }

    void cancel(quint64 request)
    {
        if (request == m_request)
            endRequest();
    }

private:
    void startUtterance()
    {
        if (ps_start_utt(m_decoder) < 0) {
            failRequest(PocketSphinxSpeechService::utteranceFailed, QStringLiteral("The recogniser could not start."));
            return;
        }
        m_utteranceOpen = true;
        m_heardSpeech = false;
    }

    // Ends the decoder's utterance and keeps its words.
    void closeUtterance()
    {
        if (!m_utteranceOpen)
            return;
        ps_end_utt(m_decoder);
        m_utteranceOpen = false;
        m_committed.append(currentWords());
    }

    QList<TimedWord> currentWords()
    {
        QList<TimedWord> words;
        (void)ps_get_hyp(m_decoder, nullptr);
        for (ps_seg_t *segment = ps_seg_iter(m_decoder); segment != nullptr; segment = ps_seg_next(segment)) {
            const auto word = spokenWord(ps_seg_word(segment));
            if (!word)
                continue;
            int first = 0;
            int last = 0;
            ps_seg_frames(segment, &first, &last);
            // Frames count from the decoder's first audio, across utterances and requests.
            const double decoded = first / framesPerSecond - m_requestStart;
            words.append({*word, decoded + skippedBefore(decoded), (last - first + 1) / framesPerSecond});
        }
        return words;
    }

    // Seconds of the request's audio left out before `decoded` seconds of what was decoded.
    [[nodiscard]] double skippedBefore(double decoded) const
    {
        const auto after = std::upper_bound(m_gaps.begin(), m_gaps.end(), qint64(decoded * decoderRate),
                                            [](qint64 at, const auto &gap) { return at < gap.first; });
        return after == m_gaps.begin() ? 0 : std::prev(after)->second;
    }

    void decode(const std::vector<float> &samples)
    {
        if (samples.empty() || !m_utteranceOpen)
            return;
        const std::vector<std::int16_t> pcm = toPcm16(samples.data(), samples.size());
        if (ps_process_raw(m_decoder, pcm.data(), pcm.size(), FALSE, FALSE) < 0) {
            failRequest(PocketSphinxSpeechService::decodingFailed, QStringLiteral("The recogniser could not decode."));
            return;
        }
        m_samples += qint64(pcm.size());
        m_decoderSamples += qint64(pcm.size());
        decodedSamples += qint64(pcm.size());

        const bool inSpeech = ps_get_in_speech(m_decoder) != 0;
        m_heardSpeech = m_heardSpeech || inSpeech;
        if (inSpeech)
            m_pauseAt.reset();
        if (m_heardSpeech && !inSpeech) {
            // A pause: finish this stretch with the full search, then listen on.
            closeUtterance();
            startUtterance();
            m_pauseAt = m_samples;
            publishPartial();
        } else if (m_pauseAt && m_samples - *m_pauseAt >= m_finalPauseSamples) {
            // The speaker has stopped: the request ends with its final result, as a
            // recogniser does at the end of an utterance. The quiet is where the audio has it,
            // however far behind the decoder runs: audio already given after it is the
            // caller's next request.
            if (m_turnInbox != nullptr)
                m_turnInbox->setUnheard(m_request);
            closeUtterance();
            deliver(m_link, makeUpdate(m_committed, true), std::nullopt);
            m_request = 0;
            m_link.reset();
        } else if (m_samples - m_lastPartialAt >= m_partialSamples) {
            publishPartial();
        }
    }

    void publishPartial()
    {
        if (!m_link)
            return;
        m_lastPartialAt = m_samples;
        QList<TimedWord> words = m_committed;
        if (m_utteranceOpen && m_heardSpeech)
            words.append(currentWords());
        SpeechRecognitionUpdate update = makeUpdate(words, false);
        if (update.text.isEmpty() || update.text == m_lastText)
            return;
        m_lastText = update.text;
        deliver(m_link, update, std::nullopt);
    }

    void failRequest(qint64 code, const QString &description)
    {
        std::shared_ptr<RequestLink> link = m_link;
        endRequest();
        fail(link, code, description);
    }

    void fail(const std::shared_ptr<RequestLink> &link, qint64 code, const QString &description)
    {
        if (link)
            deliver(link, std::nullopt, SpeechRecognizerError{PocketSphinxSpeechService::errorDomain, code, description, {}});
    }

    void endRequest()
    {
        if (m_utteranceOpen && m_decoder != nullptr)
            ps_end_utt(m_decoder);
        m_utteranceOpen = false;
        m_request = 0;
        m_link.reset();
    }

    static void deliver(const std::shared_ptr<RequestLink> &link, const std::optional<SpeechRecognitionUpdate> &update,
                        const std::optional<SpeechRecognizerError> &error)
    {
        const int sequence = ++link->sequence;
        QMetaObject::invokeMethod(
            link->receiver,
            [link, update, error, sequence] {
                if (!link->cancelled.load())
                    link->handler(update, error, sequence);
            },
            Qt::QueuedConnection);
    }

    PocketSphinxRuntime *m_runtime; // outlives this decoder
    PocketSphinxInbox *m_turnInbox = nullptr; // the inbox whose step runs now
    ps_decoder_t *m_decoder = nullptr;
    PocketSphinxModel m_model;
    QStringList m_arguments;
    QString m_loadError;
    qint64 m_partialSamples;
    qint64 m_finalPauseSamples;
    qint64 m_decoderSamples = 0; // 16 kHz samples given to the decoder since it was made

    quint64 m_request = 0;
    std::shared_ptr<RequestLink> m_link;
    std::unique_ptr<StreamingResampler> m_resampler;
    qint64 m_samples = 0;       // 16 kHz samples of the request decoded so far
    qint64 m_lastPartialAt = 0; // at the last partial result
    QString m_lastText;
    bool m_utteranceOpen = false;
    bool m_heardSpeech = false;
    double m_requestStart = 0;       // decoder seconds at which the request began
    double m_givenSeconds = 0;       // of the request's audio, up to the end of what was decoded
    // Where audio of the request was left out: request samples decoded by then, and the
    // seconds left out up to there.
    std::vector<std::pair<qint64, double>> m_gaps;
    std::optional<qint64> m_pauseAt; // request samples at the last pause after speech
    QList<TimedWord> m_committed;
};

void PocketSphinxInbox::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    PocketSphinxDecoder *decoder = m_decoder;
    // The decoder lives until its service closes this inbox; a posted turn dies with it.
    QMetaObject::invokeMethod(
        decoder,
        [decoder, inbox = std::weak_ptr<PocketSphinxInbox>(m_self)] {
            if (auto alive = inbox.lock())
                decoder->takeTurn(alive);
        },
        Qt::QueuedConnection);
}

namespace {

class PocketSphinxSession final : public SpeechRecognitionSession
{
public:
    PocketSphinxSession(std::shared_ptr<PocketSphinxInbox> inbox, quint64 request, std::shared_ptr<RequestLink> link)
        : m_inbox(std::move(inbox))
        , m_request(request)
        , m_link(std::move(link))
    {
    }

    using SpeechRecognitionSession::append;

    // After finish() the audio still goes to the inbox, which keeps it for the next request.
    bool append(const AudioBuffer &buffer, double offset) override
    {
        if (m_ended || m_link->cancelled.load())
            return false;
        return m_inbox->postAudio(m_request, buffer, offset);
    }

    void finish() override
    {
        if (m_ended || m_link->cancelled.load())
            return;
        m_inbox->postFinish(m_request);
    }

    void cancel() override
    {
        m_link->cancelled = true;
        m_ended = true;
        m_inbox->postCancel(m_request);
    }

    QList<SpeechUnheardAudio> takeUnheardAudio() override
    {
        if (m_ended)
            return {};
        m_link->cancelled = true;
        m_ended = true;
        return m_inbox->takeUnheard(m_request);
    }

    bool keepsAudioAfterFinish() const override { return true; }
    double heardSeconds() const override { return m_inbox->heardSeconds(m_request); }

private:
    std::shared_ptr<PocketSphinxInbox> m_inbox;
    quint64 m_request;
    std::shared_ptr<RequestLink> m_link;
    bool m_ended = false; // cancelled, or its unheard audio taken
};

} // namespace

PocketSphinxSpeechService::PocketSphinxSpeechService()
    : PocketSphinxSpeechService(Options{})
{
}

PocketSphinxSpeechService::PocketSphinxSpeechService(Options options)
    : m_options(std::move(options))
    , m_runtime(PocketSphinxRuntime::shared())
    , m_decoder(new PocketSphinxDecoder(m_runtime.get(), m_options))
    , m_inbox(PocketSphinxInbox::create(m_decoder,
                                        {m_options.waitingSpeechLimitSeconds,
                                         std::max(m_options.finalPause, 0.0) + lineEndMargin + leadIn, leadIn,
                                         allWaitingPerSpeechSecond * m_options.waitingSpeechLimitSeconds}))
{
    m_decoder->moveToThread(m_runtime->thread());
}

PocketSphinxSpeechService::~PocketSphinxSpeechService()
{
    // Once the decoder is gone no result call is queued any more; those already queued
    // die with m_receiver.
    m_inbox->close();
    PocketSphinxDecoder *decoder = m_decoder;
    QMetaObject::invokeMethod(m_runtime->context(), [decoder] { delete decoder; }, Qt::BlockingQueuedConnection);
}

std::expected<void, SpeechServiceError> PocketSphinxSpeechService::prepare(const QString &locale, bool)
{
    const std::optional<PocketSphinxModel> model = PocketSphinxModel::find(m_options.modelRoot, locale);
    if (!model)
        return std::unexpected(SpeechServiceError{unavailableText(locale)});
    // Every model runs on the machine, so network permission changes nothing.
    m_model = model;
    m_inbox->post(DecoderCommand{DecoderCommand::load, 0, {}, {}, 0, *model});
    return {};
}

std::shared_ptr<SpeechRecognitionSession> PocketSphinxSpeechService::begin(bool, SpeechResultHandler handler)
{
    auto link = std::make_shared<RequestLink>();
    link->handler = std::move(handler);
    link->receiver = &m_receiver;
    const quint64 request = m_nextRequest++;
    // The decoder runs one request at a time: a new one replaces the last.
    if (auto previous = m_lastLink.lock())
        previous->cancelled = true;
    m_lastLink = link;
    m_inbox->postBegin(DecoderCommand{DecoderCommand::begin, request, link, {}, 0, {}});
    return std::make_shared<PocketSphinxSession>(m_inbox, request, link);
}

double PocketSphinxSpeechService::decodedSeconds() const
{
    return double(m_decoder->decodedSamples.load()) / decoderRate;
}

double PocketSphinxSpeechService::waitingSeconds() const
{
    return m_inbox->waitingSeconds();
}

int PocketSphinxSpeechService::loadedLanguageModels()
{
    return PocketSphinxRuntime::loadedLanguageModels();
}

bool PocketSphinxSpeechService::supportsLocale(const QString &locale) const
{
    return PocketSphinxModel::find(m_options.modelRoot, locale).has_value();
}

bool PocketSphinxSpeechService::supportsOnDeviceRecognition(const QString &locale) const
{
    return supportsLocale(locale);
}

} // namespace brivane
