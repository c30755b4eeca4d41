#pragma once

#include "platform/speech/PocketSphinxModel.h"
#include "platform/speech/SpeechRecognitionService.h"

#include <QObject>
#include <QStringList>

namespace brivane {

class PocketSphinxDecoder;
class PocketSphinxInbox;
class PocketSphinxRuntime;
struct PocketSphinxRequestLink;

// On-device recognition with PocketSphinx. Each service has a decoder of its own; the
// decoders of the process share one loaded language model and run on one thread
// (PocketSphinxRuntime). Audio of any rate is resampled to the model's 16 kHz. Within a
// request, short pauses close the decoder's utterance and the result text keeps growing
// across them, so each result restates the whole request; a longer quiet after speech ends
// the request with its final result where the audio has the quiet. A decoder running behind
// has by then been given audio after the quiet: that is not decoded in this request but
// handed back by the session's takeUnheardAudio(). Word times count from the request's
// first audio.
// finish() ends a request where the audio given so far ends: a decoder running behind gets
// there in its own time, and the audio given after it, which the session goes on taking, is
// handed back in the same way; heardSeconds() shows it is still at work.
// Results reach the handler on the GUI thread. Audio of a cancelled or replaced request is
// dropped before it is decoded. Audio waiting for a decoder that runs behind is shortened
// where nothing is said, and speech beyond `waitingSpeechLimitSeconds` makes whole lines go
// (SpeechBacklog); the session's append() says when.
class PocketSphinxSpeechService final : public SpeechRecognitionService
{
public:
    struct Options {
        QString modelRoot = PocketSphinxModel::defaultRoot;
        // Further decoder arguments as name/value pairs. Capping the active models per
        // frame (the default allows 30,000) keeps two streams well within real time on
        // one core at the same error rate.
        QStringList decoderArguments{QStringLiteral("-maxhmmpf"), QStringLiteral("3000")};
        // Seconds of audio between partial results.
        double partialInterval = 0.3;
        // Seconds of quiet, after the decoder's own end of speech (about 0.5 s), that end a
        // request with a final result; 0 or less keeps requests open until finished.
        double finalPause = 0.8;
        // Speech waiting for the decoder beyond this makes a whole line go, so a decoder
        // that stays behind catches up instead of running ever later; so does waiting audio
        // of any kind beyond 15 times this (lines of a fifth of a second, each with the quiet
        // that ends it, fill that).
        double waitingSpeechLimitSeconds = 20;
    };

    static inline const QString errorDomain = QStringLiteral("pocketsphinx");
    enum ErrorCode : qint64 { modelUnavailable = 1, utteranceFailed = 2, decodingFailed = 3 };

    PocketSphinxSpeechService();
    explicit PocketSphinxSpeechService(Options options);
    ~PocketSphinxSpeechService() override;

    std::expected<void, SpeechServiceError> prepare(const QString &locale, bool allowNetwork) override;
    std::shared_ptr<SpeechRecognitionSession> begin(bool allowNetwork, SpeechResultHandler handler) override;

    [[nodiscard]] bool supportsLocale(const QString &locale) const override;
    [[nodiscard]] bool supportsOnDeviceRecognition(const QString &locale) const override;

    // Seconds of audio this service's decoder has decoded so far.
    [[nodiscard]] double decodedSeconds() const;
    // Seconds of audio given to the open request that wait for the decoder.
    [[nodiscard]] double waitingSeconds() const;
    // Language models loaded in the process now, whatever the number of services.
    [[nodiscard]] static int loadedLanguageModels();

private:
    Options m_options;
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    PocketSphinxDecoder *m_decoder; // lives on the runtime's thread until this service ends
    std::shared_ptr<PocketSphinxInbox> m_inbox;
    QObject m_receiver; // GUI-thread context of the result calls
    std::optional<PocketSphinxModel> m_model;
    quint64 m_nextRequest = 1;
    std::weak_ptr<PocketSphinxRequestLink> m_lastLink;
};

} // namespace brivane
