#pragma once

#include "app/account/AppError.h"
#include "app/capture/SpeechPendingAudio.h"
#include "core/async/SteadyClock.h"
#include "core/async/WallClock.h"
#include "core/capture/SpeechFailure.h"
#include "core/capture/SpeechTranscriptAssembler.h"
#include "core/model/Speaker.h"
#include "core/model/Transcript.h"
#include "platform/speech/SpeechRecognitionService.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace brivane {

// The clocks of a speech channel: its timers run on the continuous clock; transcript and
// block times are calendar time.
struct SpeechChannelClocks {
    std::shared_ptr<SteadyClock> timers = SteadyClock::continuous();
    std::shared_ptr<WallClock> wall = WallClock::system();
};

// Turns the audio of one speaker into live transcripts. A recognition request (a
// segment, with its own transcript assembler) opens only when there is sound, starts with
// a short pre-roll, and is closed after 50 s so results stay small; audio arriving while
// a request is closed or re-opened is held, and audio a recogniser running behind had not
// reached when it ended a request starts the next one, each buffer at its place on the
// session clock. A recogniser that still hears is given the time it needs to finish; one
// that stops is timed out. Recogniser errors are retried a few times; one that needs a
// system setting blocks the channel for 30 s. Used on the GUI thread.
class SpeechChannel : public QObject
{
public:
    // Without a service, the on-device recogniser is used.
    explicit SpeechChannel(Speaker speaker, std::shared_ptr<SpeechRecognitionService> service = {},
                           SpeechChannelClocks clocks = {}, QObject *parent = nullptr);
    ~SpeechChannel() override;

    // (Re)starts the channel for a session; refused while blocked.
    [[nodiscard]] std::expected<void, AppError> start(const QString &locale, bool allowNetwork,
                                                      const QDateTime &sessionStart);
    void append(const AudioBuffer &buffer);
    // Deactivates the channel; the open transcript is published as final.
    void stop();
    // Lifts a block after a settings failure.
    void unblock();
    // Closes the current request gracefully (the 50-second rotation).
    void rotateSegment();
    // Ends the current segment: late results are ignored, its open transcript is final.
    void retireSegment();

    [[nodiscard]] Speaker speaker() const { return m_speaker; }
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] SpeechPendingAudio &pending() { return m_pending; }
    [[nodiscard]] const QDateTime &retryAfter() const { return m_retryAfter; }
    [[nodiscard]] const std::optional<QString> &blockedMessage() const { return m_blockedMessage; }
    [[nodiscard]] int failures() const { return m_failures; }
    [[nodiscard]] bool draining() const { return m_draining; }
    [[nodiscard]] bool retrying() const { return m_retrying; }
    [[nodiscard]] bool hasOpenRequest() const { return bool(m_recognition); }

    std::function<void(const Transcript &)> onTranscript;
    std::function<void(const QString &)> onError;

    static inline const QDateTime distantPast = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    static constexpr double rotationSeconds = 50;
    static constexpr double finalizationSeconds = 5;
    static constexpr double retrySeconds = 1.5;
    static constexpr double blockSeconds = 30;
    static constexpr int maximumFailures = 3;
    static constexpr double preRollSeconds = 0.35;
    static constexpr double recoveryBufferSeconds = 6;
    static constexpr float soundLevel = 0.003f;

private:
    // One buffer that belongs at `time` (session seconds).
    void accept(const AudioBuffer &buffer, double time);
    void beginPendingSegment();
    // After the current request: what its recogniser did not hear goes on, or else a request
    // opens with the held audio.
    void resumeAfter(const QList<SpeechPendingAudio::Packet> &unheard);
    void awaitFinalResult();
    void finalizationDue();
    // Audio the current request was given but its recogniser will not hear, at its place on
    // the session clock.
    [[nodiscard]] QList<SpeechPendingAudio::Packet> unheardAudio();
    void handleResult(const QUuid &generation, const std::optional<SpeechRecognitionUpdate> &update,
                      const std::optional<SpeechRecognizerError> &error, int sequence);
    void handleFailure(const SpeechFailure &failure);
    void publish(const QList<Transcript> &transcripts);
    void reportError(const QString &text);
    [[nodiscard]] double secondsSinceStart() const;

    Speaker m_speaker;
    std::shared_ptr<SpeechRecognitionService> m_service;
    SpeechChannelClocks m_clocks;
    std::shared_ptr<SpeechRecognitionSession> m_recognition;
    std::unique_ptr<ScheduledWakeup> m_rotation;
    std::unique_ptr<ScheduledWakeup> m_recovery;
    QUuid m_generation;
    std::optional<SpeechTranscriptAssembler> m_transcript;
    int m_lastCallbackSequence = 0;
    bool m_active = false;
    bool m_draining = false;
    bool m_retrying = false;
    SpeechPendingAudio m_pending;
    bool m_allowNetwork = false;
    int m_failures = 0;
    QDateTime m_retryAfter = distantPast;
    std::optional<QString> m_blockedMessage;
    QDateTime m_sessionStart;
    // Where the input's last buffer ended (session seconds), while it follows on.
    std::optional<double> m_streamEnd;
    // Of the request told to finish, what its recogniser had heard at the last check.
    double m_heardAtCheck = 0;
};

} // namespace brivane
