#pragma once

#include "platform/speech/PocketSphinxModel.h"
#include "platform/speech/SpeechRecognitionService.h"

#include <QObject>
#include <QStringList>
#include <QThread>

namespace brivane {

class PocketSphinxDecoder;

// On-device recognition with PocketSphinx. The decoder runs on a thread of its own; audio
// of any rate is resampled to the model's 16 kHz. Within a request, pauses close the
// decoder's utterance and the result text keeps growing across them, so each result
// restates the whole request. Results reach the handler on the GUI thread.
class PocketSphinxSpeechService final : public SpeechRecognitionService
{
public:
    struct Options {
        QString modelRoot = PocketSphinxModel::defaultRoot;
        // Further decoder arguments as name/value pairs. Capping the active models per
        // frame (the default allows 30,000) keeps two streams well within real time on
        // two cores at the same error rate.
        QStringList decoderArguments{QStringLiteral("-maxhmmpf"), QStringLiteral("3000")};
        // Seconds of audio between partial results.
        double partialInterval = 0.3;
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

private:
    Options m_options;
    QThread m_thread;
    PocketSphinxDecoder *m_decoder = nullptr; // lives on m_thread
    QObject m_receiver;                       // GUI-thread context of the result calls
    std::optional<PocketSphinxModel> m_model;
    quint64 m_nextRequest = 1;
};

} // namespace brivane
