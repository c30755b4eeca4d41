#pragma once

#include "app/capture/AudioCaptureError.h"
#include "app/capture/MicrophoneCapture.h"
#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"
#include "core/capture/CaptureLease.h"
#include "core/capture/CaptureStopConfirmation.h"
#include "core/capture/OwnerMailbox.h"
#include "core/model/Speaker.h"
#include "platform/audio/MicrophoneSource.h"
#include "platform/audio/SystemAudioSource.h"
#include "platform/system/MediaPermissions.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace brivane {

// The two audio streams of a live conversation: system audio (the interviewer) and the
// microphone (the user). Every member is used on the GUI thread; buffers arrive there one
// by one, and those of a run that has since been stopped or replaced are dropped.
class AudioCapture : public QObject
{
public:
    struct Services {
        std::shared_ptr<SystemAudioSource> systemAudio;
        std::shared_ptr<MicrophoneSource> microphone;
        std::shared_ptr<MediaPermissions> permissions;
        // Measures the time limits of starts, stops and prompts.
        std::shared_ptr<SteadyClock> clock = SteadyClock::continuous();
    };

    // The Linux services: PulseAudio (default server), Qt Multimedia, no permission prompts.
    AudioCapture();
    explicit AudioCapture(Services services);
    ~AudioCapture() override;

    // (Re)starts system audio for the display chosen among `displays`; nothing changes
    // when it already runs for that display.
    [[nodiscard]] QCoro::Task<std::expected<void, AudioCaptureError>> startMeeting(QList<quint32> displays,
                                                                                   CancelToken cancel = {});
    // True when the stop is confirmed.
    [[nodiscard]] QCoro::Task<bool> stopMeeting();
    [[nodiscard]] QCoro::Task<std::expected<void, AudioCaptureError>> startMicrophone(CancelToken cancel = {});
    // True when no microphone stop was ever left unconfirmed.
    [[nodiscard]] QCoro::Task<bool> stopMicrophone();
    // Both stops at once; true when both are.
    [[nodiscard]] QCoro::Task<bool> stop();

    // Succeed when access is granted; a system prompt appears only when allowed.
    [[nodiscard]] QCoro::Task<std::expected<void, AudioCaptureError>> requestMicrophonePermission(bool allowPrompt,
                                                                                                  CancelToken cancel = {});
    [[nodiscard]] QCoro::Task<std::expected<void, AudioCaptureError>> requestSpeechPermission(bool allowPrompt,
                                                                                              CancelToken cancel = {});

    [[nodiscard]] bool microphoneRunning() const { return m_microphoneRunning; }
    [[nodiscard]] bool meetingRunning() const { return m_meetingRunning; }
    [[nodiscard]] std::optional<quint32> meetingDisplayID() const { return m_meetingDisplayID; }

    // Every accepted buffer, on the GUI thread.
    std::function<void(Speaker, const AudioBuffer &)> onAudio;
    // The text of a system-audio stream that stopped by itself.
    std::function<void(const QString &)> onError;

    static constexpr double meetingStartSeconds = 15;
    static constexpr double meetingStopSeconds = 3;
    static constexpr double microphoneStartSeconds = 12;
    static constexpr double microphoneStopSeconds = 3;
    static constexpr double permissionSeconds = 60;

private:
    void receiveMeetingAudio(const QUuid &token, const AudioBuffer &buffer);
    void meetingStoppedByItself(const QUuid &token, const std::shared_ptr<CaptureStopConfirmation> &confirmation,
                                int code);
    void receiveMicrophoneAudio(const QUuid &token, const std::shared_ptr<CaptureLease> &lease,
                                const AudioBuffer &buffer);

    Services m_services;
    // Buffers and stop reports from capture threads, handed to the GUI thread while this lives.
    std::shared_ptr<OwnerMailbox> m_inbox;
    std::shared_ptr<MicrophoneCapture> m_microphone;
    std::shared_ptr<CaptureLease> m_microphoneLease;
    std::shared_ptr<SystemAudioStream> m_stream;
    QUuid m_microphoneToken;
    QUuid m_meetingToken;
    bool m_microphoneStopUnconfirmed = false;
    std::shared_ptr<CaptureStopConfirmation> m_meetingStopConfirmation;
    bool m_microphoneRunning = false;
    bool m_meetingRunning = false;
    std::optional<quint32> m_meetingDisplayID;
};

} // namespace brivane
