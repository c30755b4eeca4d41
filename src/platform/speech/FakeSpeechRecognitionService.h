#pragma once

#include "platform/speech/SpeechRecognitionService.h"

#include <QStringList>

namespace brivane {

// One request of the fake: records what the channel did and lets the test answer.
class FakeSpeechSession final : public SpeechRecognitionSession
{
public:
    FakeSpeechSession(SpeechResultHandler handler, bool keepsAudioAfterFinish);

    using SpeechRecognitionSession::append;
    bool append(const AudioBuffer &buffer, double offset) override;
    void finish() override;
    void cancel() override;
    QList<SpeechUnheardAudio> takeUnheardAudio() override;
    bool keepsAudioAfterFinish() const override { return m_keepsAudioAfterFinish; }
    double heardSeconds() const override { return m_heardSeconds; }

    // The last `count` buffers given are reported as never heard, as a recogniser running
    // behind reports them when it ends the request at a quiet; those at the `shortened`
    // indexes (of every buffer given) are left out, as a recogniser leaves out quiet that
    // waited too long.
    void leaveUnheard(qsizetype count, const QList<qsizetype> &shortened = {});
    // The next append reports that waiting audio had to go.
    void dropOnNextAppend() { m_dropOnNextAppend = true; }
    // The recogniser has heard `seconds` more of the request.
    void hear(double seconds) { m_heardSeconds += seconds; }

    // Calls the handler at once with the next sequence number, or with the given one.
    void respond(const std::optional<SpeechRecognitionUpdate> &update,
                 const std::optional<SpeechRecognizerError> &error = std::nullopt);
    void respondWithSequence(int sequence, const std::optional<SpeechRecognitionUpdate> &update,
                             const std::optional<SpeechRecognizerError> &error = std::nullopt);

    [[nodiscard]] const QList<AudioBuffer> &buffers() const { return m_buffers; }
    // Where each buffer lies in the request's audio.
    [[nodiscard]] const QList<double> &offsets() const { return m_offsets; }
    [[nodiscard]] double seconds() const;
    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] bool cancelled() const { return m_cancelled; }

private:
    SpeechResultHandler m_handler;
    bool m_keepsAudioAfterFinish;
    QList<AudioBuffer> m_buffers;
    QList<double> m_offsets;
    double m_heardSeconds = 0;
    QList<SpeechUnheardAudio> m_unheard;
    bool m_dropOnNextAppend = false;
    int m_sequence = 0;
    bool m_finished = false;
    bool m_cancelled = false;
};

// A scripted recogniser: knows the listed locales and records every request.
class FakeSpeechRecognitionService final : public SpeechRecognitionService
{
public:
    QStringList installedLocales{QStringLiteral("en-US")};
    // When set, prepare fails with this error instead.
    std::optional<SpeechServiceError> prepareFailure;
    // Requests opened from now on keep what they are given after finish(), as a recogniser
    // that runs behind does.
    bool keepAudioAfterFinish = false;

    std::expected<void, SpeechServiceError> prepare(const QString &locale, bool allowNetwork) override;
    std::shared_ptr<SpeechRecognitionSession> begin(bool allowNetwork, SpeechResultHandler handler) override;
    [[nodiscard]] bool supportsLocale(const QString &locale) const override;
    [[nodiscard]] bool supportsOnDeviceRecognition(const QString &locale) const override;

    [[nodiscard]] const QList<std::shared_ptr<FakeSpeechSession>> &sessions() const { return m_sessions; }
    [[nodiscard]] std::shared_ptr<FakeSpeechSession> lastSession() const;
    [[nodiscard]] int prepareCalls() const { return m_prepareCalls; }
    [[nodiscard]] QString preparedLocale() const { return m_preparedLocale; }

private:
    QList<std::shared_ptr<FakeSpeechSession>> m_sessions;
    int m_prepareCalls = 0;
    QString m_preparedLocale;
};

} // namespace brivane
