#include "platform/speech/PocketSphinxSpeechService.h"

#include "platform/speech/Pcm16.h"
#include "platform/speech/StreamingResampler.h"

#include <QPointer>

#include <pocketsphinx.h>

#include <atomic>
#include <vector>

namespace brivane {

namespace {

constexpr double decoderRate = 16000;
constexpr double framesPerSecond = 100; // the decoder's default frame rate

// What a request shares between the GUI thread and the decoder thread.
struct RequestLink {
    SpeechResultHandler handler;
    QObject *receiver = nullptr; // outlives every queued call (see the service's destructor)
    std::atomic<int> sequence{0};
    std::atomic<bool> cancelled{false};
};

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

class PocketSphinxDecoder final : public QObject
{
public:
    ~PocketSphinxDecoder() override
    {
        endRequest();
        if (m_decoder != nullptr)
            ps_free(m_decoder);
    }

    void load(const PocketSphinxModel &model, const QStringList &arguments, double partialInterval)
    {
        m_partialSamples = qint64(partialInterval * decoderRate);
        if (m_decoder != nullptr && m_model == model && m_arguments == arguments)
            return;
        endRequest();
        if (m_decoder != nullptr)
            ps_free(m_decoder);
        m_decoder = nullptr;
        m_model = model;
        m_arguments = arguments;

        QList<QByteArray> values{"-hmm", model.acousticModel.toLocal8Bit(), "-lm", model.languageModel.toLocal8Bit(),
                                 "-dict", model.dictionary.toLocal8Bit(), "-logfn", "/dev/null"};
        for (const QString &argument : arguments)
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
        cmd_ln_free_r(config);
        m_loadError = m_decoder == nullptr ? QStringLiteral("The speech model could not be loaded.") : QString();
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
        m_lastPartialAt = 0;
        m_lastText.clear();
        m_committed.clear();
        m_resampler.reset();
        startUtterance();
    }

    void feed(quint64 request, const AudioBuffer &buffer)
    {
        if (request != m_request || !m_link)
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
        m_utteranceStart = double(m_samples) / decoderRate;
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
            words.append({*word, m_utteranceStart + first / framesPerSecond, (last - first + 1) / framesPerSecond});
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

        const bool inSpeech = ps_get_in_speech(m_decoder) != 0;
        m_heardSpeech = m_heardSpeech || inSpeech;
        if (m_heardSpeech && !inSpeech) {
            // A pause: finish this stretch with the full search, then listen on.
            closeUtterance();
            startUtterance();
            publishPartial();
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

    ps_decoder_t *m_decoder = nullptr;
    PocketSphinxModel m_model;
    QStringList m_arguments;
    QString m_loadError;
    qint64 m_partialSamples = qint64(0.3 * decoderRate);

    quint64 m_request = 0;
    std::shared_ptr<RequestLink> m_link;
    std::unique_ptr<StreamingResampler> m_resampler;
    qint64 m_samples = 0;       // 16 kHz samples of the request decoded so far
    qint64 m_lastPartialAt = 0; // at the last partial result
    QString m_lastText;
    bool m_utteranceOpen = false;
    bool m_heardSpeech = false;
    double m_utteranceStart = 0; // request seconds at which the decoder's utterance began
    QList<TimedWord> m_committed;
};

namespace {

class PocketSphinxSession final : public SpeechRecognitionSession
{
public:
    PocketSphinxSession(PocketSphinxDecoder *decoder, quint64 request, std::shared_ptr<RequestLink> link)
        : m_decoder(decoder)
        , m_request(request)
        , m_link(std::move(link))
    {
    }

    void append(const AudioBuffer &buffer) override
    {
        if (m_ended || m_decoder.isNull())
            return;
        PocketSphinxDecoder *decoder = m_decoder.data();
        QMetaObject::invokeMethod(
            decoder, [decoder, request = m_request, buffer] { decoder->feed(request, buffer); }, Qt::QueuedConnection);
    }

    void finish() override
    {
        if (m_ended || m_decoder.isNull())
            return;
        m_ended = true;
        PocketSphinxDecoder *decoder = m_decoder.data();
        QMetaObject::invokeMethod(
            decoder, [decoder, request = m_request] { decoder->finish(request); }, Qt::QueuedConnection);
    }

    void cancel() override
    {
        m_link->cancelled = true;
        m_ended = true;
        if (m_decoder.isNull())
            return;
        PocketSphinxDecoder *decoder = m_decoder.data();
        QMetaObject::invokeMethod(
            decoder, [decoder, request = m_request] { decoder->cancel(request); }, Qt::QueuedConnection);
    }

private:
    QPointer<PocketSphinxDecoder> m_decoder;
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
    , m_decoder(new PocketSphinxDecoder)
{
    m_thread.setObjectName(QStringLiteral("brivane.speech"));
    m_decoder->moveToThread(&m_thread);
    m_thread.start();
}

PocketSphinxSpeechService::~PocketSphinxSpeechService()
{
    // Deferred deletion still runs as the thread ends; after the wait no result call is
    // queued any more, and those already queued die with m_receiver.
    m_decoder->deleteLater();
    m_thread.quit();
    m_thread.wait();
}

std::expected<void, SpeechServiceError> PocketSphinxSpeechService::prepare(const QString &locale, bool)
{
    const std::optional<PocketSphinxModel> model = PocketSphinxModel::find(m_options.modelRoot, locale);
    if (!model)
        return std::unexpected(SpeechServiceError{unavailableText(locale)});
    // Every model runs on the machine, so network permission changes nothing.
    m_model = model;
    QMetaObject::invokeMethod(
        m_decoder,
        [decoder = m_decoder, model = *model, arguments = m_options.decoderArguments,
         interval = m_options.partialInterval] { decoder->load(model, arguments, interval); },
        Qt::QueuedConnection);
    return {};
}

std::shared_ptr<SpeechRecognitionSession> PocketSphinxSpeechService::begin(bool, SpeechResultHandler handler)
{
    auto link = std::make_shared<RequestLink>();
    link->handler = std::move(handler);
    link->receiver = &m_receiver;
    const quint64 request = m_nextRequest++;
    QMetaObject::invokeMethod(
        m_decoder, [decoder = m_decoder, request, link] { decoder->begin(request, link); }, Qt::QueuedConnection);
    return std::make_shared<PocketSphinxSession>(m_decoder, request, link);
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
