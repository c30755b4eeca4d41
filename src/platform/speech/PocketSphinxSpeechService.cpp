#include "platform/speech/PocketSphinxSpeechService.h"

#include "platform/speech/Pcm16.h"
#include "platform/speech/PocketSphinxRuntime.h"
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
    double seconds = 0;                // audio
    PocketSphinxModel model;           // load
};
using DecoderCommand = PocketSphinxCommand;

class PocketSphinxDecoder;

// The steps waiting for one decoder, shared by its service, the service's sessions and the
// decoder. The GUI thread adds to it and takes back the audio of a request that was
// cancelled or replaced, so that audio is never decoded; the decoder takes one step per
// turn of the runtime thread, so the decoders sharing that thread take turns.
class PocketSphinxInbox
{
public:
    static std::shared_ptr<PocketSphinxInbox> create(PocketSphinxDecoder *decoder, double limitSeconds)
    {
        std::shared_ptr<PocketSphinxInbox> inbox(new PocketSphinxInbox(decoder, limitSeconds));
        inbox->m_self = inbox;
        return inbox;
    }

    // Audio beyond the limit pushes the oldest waiting audio out. Audio of a request that
    // ended at a quiet is kept aside for its caller instead.
    void post(DecoderCommand command)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr)
            return;
        if (command.kind == DecoderCommand::audio && command.request == m_unheardRequest) {
            keepAside(std::move(command));
            return;
        }
        m_queuedSeconds += command.seconds;
        m_commands.push_back(std::move(command));
        while (m_queuedSeconds > m_limitSeconds) {
            const auto oldest = std::find_if(m_commands.begin(), m_commands.end(), [](const DecoderCommand &waiting) {
                return waiting.kind == DecoderCommand::audio;
            });
            if (oldest == m_commands.end())
                break;
            m_queuedSeconds -= oldest->seconds;
            m_commands.erase(oldest);
        }
        schedule();
    }

    // A new request replaces every earlier one: their waiting audio goes at once.
    void postBegin(DecoderCommand command)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr)
            return;
        dropAudio([](quint64) { return true; });
        dropUnheard();
        m_commands.push_back(std::move(command));
        schedule();
    }

    // The request's waiting audio goes at once; the decoder then ends the request.
    void postCancel(quint64 request)
    {
        const std::lock_guard lock(m_mutex);
        if (m_decoder == nullptr)
            return;
        dropAudio([request](quint64 of) { return of == request; });
        if (request == m_unheardRequest)
            dropUnheard();
        m_commands.push_back(DecoderCommand{DecoderCommand::cancel, request, {}, {}, 0, {}});
        schedule();
    }

    // On the runtime thread, as the decoder ends `request` at a quiet: the request's waiting
    // audio, and what it is given from now on, will not be decoded but kept for its caller.
    void setUnheard(quint64 request)
    {
        const std::lock_guard lock(m_mutex);
        dropUnheard();
        m_unheardRequest = request;
        std::deque<DecoderCommand> waiting;
        for (DecoderCommand &command : m_commands) {
            if (command.kind == DecoderCommand::audio && command.request == request) {
                m_queuedSeconds -= command.seconds;
                keepAside(std::move(command));
            } else {
                waiting.push_back(std::move(command));
            }
        }
        m_commands = std::move(waiting);
        if (m_commands.empty())
            m_queuedSeconds = 0;
    }

    // The audio kept aside for `request`, once.
    [[nodiscard]] QList<AudioBuffer> takeUnheard(quint64 request)
    {
        const std::lock_guard lock(m_mutex);
        if (request != m_unheardRequest)
            return {};
        QList<AudioBuffer> unheard;
        for (const DecoderCommand &command : m_unheard)
            unheard.append(command.buffer);
        m_unheard.clear();
        m_unheardSeconds = 0;
        return unheard;
    }

    // The next step, taken on the runtime thread; none when nothing waits.
    std::optional<DecoderCommand> take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_commands.empty()) {
            m_scheduled = false;
            return std::nullopt;
        }
        DecoderCommand command = std::move(m_commands.front());
        m_commands.pop_front();
        m_queuedSeconds = m_commands.empty() ? 0 : m_queuedSeconds - command.seconds;
        return command;
    }

    // Whether more waits; otherwise the decoder's turns stop until the next post.
    bool continues()
    {
        const std::lock_guard lock(m_mutex);
        m_scheduled = !m_commands.empty();
        return m_scheduled;
    }

    // The service is going: nothing more is posted or taken.
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_decoder = nullptr;
        m_commands.clear();
        m_queuedSeconds = 0;
        dropUnheard();
    }

private:
    void dropAudio(const std::function<bool(quint64)> &ofRequest)
    {
        std::erase_if(m_commands, [&](const DecoderCommand &command) {
            if (command.kind != DecoderCommand::audio || !ofRequest(command.request))
                return false;
            m_queuedSeconds -= command.seconds;
            return true;
        });
        if (m_commands.empty())
            m_queuedSeconds = 0;
    }

    // Held to the same limit as the waiting audio: a caller that never takes it back
    // keeps only the newest.
    void keepAside(DecoderCommand command)
    {
        m_unheardSeconds += command.seconds;
        m_unheard.push_back(std::move(command));
        while (m_unheardSeconds > m_limitSeconds && m_unheard.size() > 1) {
            m_unheardSeconds -= m_unheard.front().seconds;
            m_unheard.pop_front();
        }
    }

    void dropUnheard()
    {
        m_unheardRequest = 0;
        m_unheard.clear();
        m_unheardSeconds = 0;
    }

    PocketSphinxInbox(PocketSphinxDecoder *decoder, double limitSeconds)
        : m_decoder(decoder)
        , m_limitSeconds(limitSeconds)
    {
    }

    void schedule();

    std::weak_ptr<PocketSphinxInbox> m_self;
    std::mutex m_mutex;
    PocketSphinxDecoder *m_decoder; // null once the service is going
    double m_limitSeconds;
    std::deque<DecoderCommand> m_commands;
    double m_queuedSeconds = 0;
    bool m_scheduled = false; // a turn of the decoder is posted
    quint64 m_unheardRequest = 0; // the request that ended at a quiet, if any
    std::deque<DecoderCommand> m_unheard; // its audio the decoder will not hear
    double m_unheardSeconds = 0;
};

class PocketSphinxDecoder final : public QObject
{
public:
    PocketSphinxDecoder(PocketSphinxRuntime *runtime, QStringList arguments, double partialInterval,
                        double finalPause)
        : m_runtime(runtime)
        , m_arguments(std::move(arguments))
        , m_partialSamples(qint64(partialInterval * decoderRate))
        , m_finalPauseSamples(finalPause > 0 ? qint64(finalPause * decoderRate) : std::numeric_limits<qint64>::max())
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
            feed(command.request, command.buffer);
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
        m_pauseAt.reset();
        m_lastPartialAt = 0;
        m_lastText.clear();
        m_committed.clear();
        m_resampler.reset();
        startUtterance();
    }

    void feed(quint64 request, const AudioBuffer &buffer)
    {
        if (request != m_request || !m_link || m_link->cancelled.load())
            return;
        const QList<float> mono = buffer.monoSamples();
        const double rate = buffer.format().sampleRate;
        if (mono.isEmpty() || rate <= 0)
            return;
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
            words.append({*word, first / framesPerSecond - m_requestStart, (last - first + 1) / framesPerSecond});
        }
        return words;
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

    void append(const AudioBuffer &buffer) override
    {
        if (m_ended || m_link->cancelled.load())
            return;
        m_inbox->post(DecoderCommand{DecoderCommand::audio, m_request, {}, buffer, buffer.durationSeconds(), {}});
    }

    void finish() override
    {
        if (m_ended || m_link->cancelled.load())
            return;
        m_ended = true;
        m_inbox->post(DecoderCommand{DecoderCommand::finish, m_request, {}, {}, 0, {}});
    }

    void cancel() override
    {
        m_link->cancelled = true;
        m_ended = true;
        m_inbox->postCancel(m_request);
    }

    QList<AudioBuffer> takeUnheardAudio() override { return m_inbox->takeUnheard(m_request); }

private:
    std::shared_ptr<PocketSphinxInbox> m_inbox;
    quint64 m_request;
    std::shared_ptr<RequestLink> m_link;
    bool m_ended = false;
};

} // namespace

PocketSphinxSpeechService::PocketSphinxSpeechService()
    : PocketSphinxSpeechService(Options{})
{
}

PocketSphinxSpeechService::PocketSphinxSpeechService(Options options)
    : m_options(std::move(options))
    , m_runtime(PocketSphinxRuntime::shared())
    , m_decoder(new PocketSphinxDecoder(m_runtime.get(), m_options.decoderArguments, m_options.partialInterval,
                                        m_options.finalPause))
    , m_inbox(PocketSphinxInbox::create(m_decoder, m_options.queueLimitSeconds))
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
