/*
 * Runs the system-audio and microphone streams of a conversation on the GUI thread, each start,
 * stop and permission prompt bounded by a time limit through AsyncDeadline. Each run gets a fresh
 * token, and every stop or new start replaces it, so buffers and stop reports posted through the
 * mailbox with an older token are dropped. After every await a start re-checks that the object
 * still exists, that the caller has not cancelled and that its token is still current; a failed
 * start stops what it opened, but only while its token is current. A microphone stop that misses
 * its time limit makes later microphone starts fail.
 */
#include "app/capture/AudioCapture.h"

#include "core/async/AsyncDeadline.h"
#include "core/capture/AutomaticCapturePolicy.h"
#include "core/foundation/Uuid.h"
#include "platform/audio/PulseSystemAudioSource.h"
#include "platform/audio/QtMicrophoneSource.h"
#include "platform/system/LinuxMediaPermissions.h"

#include <QPointer>

namespace brivane {

namespace {

using Result = std::expected<void, AudioCaptureError>;

// Returned by startMeeting when the previous stream's stop was not confirmed, so no second stream
// is opened over it.
const QString meetingStopUnconfirmedText
    = QStringLiteral("System audio stop is unconfirmed. Quit and reopen brivane to reconnect safely.");
const QString waitingForDisplayText = QStringLiteral("Waiting for a display to connect system audio.");
const QString microphoneStopUnconfirmedText
    = QStringLiteral("Microphone stop is unconfirmed. Quit and reopen brivane to reconnect safely.");
const QString microphoneNotReadyText
    = QStringLiteral("Microphone is not ready. Retrying automatically; check the system's sound settings.");
const QString microphoneRefusedText
    = QStringLiteral("Microphone access is off. Enable it in System Settings → Privacy & Security → Microphone.");
const QString microphoneWaitingText
    = QStringLiteral("Waiting for microphone permission in System Settings → Privacy & Security → Microphone.");
const QString speechWaitingText = QStringLiteral(
    "Waiting for Speech Recognition permission in System Settings → Privacy & Security → Speech Recognition.");

// Wraps a user-facing text as the AppError case of AudioCaptureError.
Result failure(const QString &text) { return std::unexpected(AudioCaptureError(AppError{text})); }

// The operations run under time limits are plain coroutines taking their inputs by value,
// so nothing they use lives in a closure that may be gone when they resume. Lambdas are
// named before the co_await that uses them (see core/async/AwaitNamed.h).

QCoro::Task<Result> startStream(std::shared_ptr<SystemAudioStream> stream, CancelToken operationCancel)
{
    const auto started = co_await stream->startCapture();
    if (!started)
        co_return std::unexpected(AudioCaptureError(started.error()));
    // Started after its caller gave up: stop it again.
    if (operationCancel.isCancelled()) {
        (void)co_await stream->stopCapture();
        co_return std::unexpected(AudioCaptureError(Cancelled{}));
    }
    co_return Result{};
}

QCoro::Task<bool> stopStream(std::shared_ptr<SystemAudioStream> stream)
{
    if (!stream)
        co_return true;
    const auto stopped = co_await stream->stopCapture();
    // A null stream or one reporting notRunning counts as stopped, since there is nothing left to
    // stop.
    co_return stopped || stopped.error().code == SystemAudioError::notRunningCode;
}

using StopResult = std::expected<void, AnyError<Cancelled, DeadlineError>>;

QCoro::Task<StopResult> stopMicrophoneDevice(std::shared_ptr<MicrophoneCapture> microphone)
{
    // Succeeds once the device stop completes; this coroutine itself never fails.
    co_await microphone->stop();
    co_return StopResult{};
}

QCoro::Task<std::expected<bool, AudioCaptureError>> askForMicrophone(std::shared_ptr<MediaPermissions> permissions)
{
    co_return co_await permissions->requestMicrophoneAccess();
}

QCoro::Task<std::expected<MediaAuthorization, AudioCaptureError>>
askForSpeech(std::shared_ptr<MediaPermissions> permissions)
{
    co_return co_await permissions->requestSpeechAuthorization();
}

} // namespace

// Delegates to the Services constructor; the clock keeps its default from Services.
AudioCapture::AudioCapture()
    : AudioCapture(Services{std::make_shared<PulseSystemAudioSource>(), std::make_shared<QtMicrophoneSource>(),
                            std::make_shared<LinuxMediaPermissions>()})
{
}

// Both tokens start as fresh UUIDs, so no posted callback can match them before a start assigns
// its own.
AudioCapture::AudioCapture(Services services)
    : m_services(std::move(services))
    , m_inbox(std::make_shared<OwnerMailbox>(this))
    , m_microphone(std::make_shared<MicrophoneCapture>(m_services.microphone))
    , m_microphoneToken(newUuid())
    , m_meetingToken(newUuid())
{
}

AudioCapture::~AudioCapture()
{
    // Closed first, so jobs posted by capture threads afterwards are not handed to this object.
    m_inbox->close();
}

QCoro::Task<Result> AudioCapture::startMeeting(QList<quint32> displays, CancelToken cancel)
{
    // Detects destruction of this object during any of the awaits below.
    QPointer<AudioCapture> self(this);
    // The policy picks the display among `displays`, given the one currently captured.
    const std::optional<quint32> target = AutomaticCapturePolicy::audioDisplay(displays, m_meetingDisplayID);
    // Already capturing the chosen display: nothing is restarted and the running stream is kept.
    if (m_meetingRunning && m_meetingDisplayID && target && *m_meetingDisplayID == *target)
        co_return Result{};

    // Any previous stream is stopped before a new one opens; this also replaces the token, so the
    // old stream's late buffers are dropped.
    const bool stopped = co_await stopMeeting();
    if (!self)
        co_return std::unexpected(AudioCaptureError(Cancelled{}));
    if (!stopped)
        co_return failure(meetingStopUnconfirmedText);
    if (cancel.isCancelled())
        co_return std::unexpected(AudioCaptureError(Cancelled{}));
    // The policy may return no display or one not in the list; either way no stream is created.
    if (!target || !displays.contains(*target))
        co_return failure(waitingForDisplayText);

    // A new token and confirmation for this run; the callbacks below capture both, so a report
    // from an older stream confirms its own stop but leaves this run alone.
    const QUuid token = newUuid();
    m_meetingToken = token;
    auto confirmation = std::make_shared<CaptureStopConfirmation>(m_services.clock);
    m_meetingStopConfirmation = confirmation;

    // The stream's callbacks run on its capture thread and only post to the GUI thread.
    SystemAudioCallbacks callbacks;
    // The capture thread only posts; the posted job runs on the GUI thread, where the token is
    // compared.
    callbacks.onAudio = [inbox = m_inbox, capture = this, token](const AudioBuffer &buffer) {
        inbox->post([capture, token, buffer] { capture->receiveMeetingAudio(token, buffer); });
    };
    callbacks.onStopped = [inbox = m_inbox, capture = this, token, confirmation](const SystemAudioError &error) {
        inbox->post([capture, token, confirmation, code = error.code] {
            capture->meetingStoppedByItself(token, confirmation, code);
        });
    };

    // Recorded before creating the stream, so a failed start's stopMeeting clears it again.
    m_meetingDisplayID = target;
    auto created = m_services.systemAudio->createStream(std::move(callbacks));
    // A creation failure becomes the result and no stream is stored, so the stop below has only
    // the confirmation to work with.
    Result result = created ? Result{} : Result(std::unexpected(AudioCaptureError(created.error())));
    if (created) {
        m_stream = *created;
        auto operation = [stream = *created](CancelToken operationCancel) {
            return startStream(stream, operationCancel);
        };
        // Bounded by meetingStartSeconds (15); the caller's cancel is passed through.
        result = co_await AsyncDeadline::run(meetingStartSeconds, QStringLiteral("System audio capture"), cancel,
                                             std::move(operation), m_services.clock);
        if (!self)
            co_return std::unexpected(AudioCaptureError(Cancelled{}));
        // The stream started, but the caller gave up or a stop or newer start replaced the token
        // meanwhile; that run is reported as Cancelled.
        if (result && cancel.isCancelled())
            result = std::unexpected(AudioCaptureError(Cancelled{}));
        if (result && m_meetingToken != token)
            result = std::unexpected(AudioCaptureError(Cancelled{}));
    }
    if (result) {
        m_meetingRunning = true;
        co_return result;
    }
    // Tear down only while this run still owns the state; if the token changed, a later start or
    // stop owns it and stopping here would end that run.
    if (m_meetingToken == token)
        (void)co_await stopMeeting();
    co_return result;
}

QCoro::Task<bool> AudioCapture::stopMeeting()
{
    // A new token first, so buffers and reports still arriving from the stream being stopped are
    // ignored from here on.
    m_meetingToken = newUuid();
    m_meetingRunning = false;
    m_meetingDisplayID.reset();
    std::shared_ptr<SystemAudioStream> stream = std::exchange(m_stream, nullptr);
    // Before the first start there is no confirmation, so there is nothing to wait for.
    if (!m_meetingStopConfirmation)
        co_return true;
    const auto confirmation = m_meetingStopConfirmation;
    // The stream may be null when creation failed or it was already taken by an earlier stop;
    // stopStream treats null as stopped.
    CaptureStopConfirmation::Operation operation = [stream](CancelToken) { return stopStream(stream); };
    // The result is what the confirmation reports within meetingStopSeconds (3).
    co_return co_await confirmation->stop(meetingStopSeconds, std::move(operation));
}

void AudioCapture::receiveMeetingAudio(const QUuid &token, const AudioBuffer &buffer)
{
    if (m_meetingToken == token && onAudio)
        onAudio(Speaker::interviewer, buffer);
}

void AudioCapture::meetingStoppedByItself(const QUuid &token,
                                          const std::shared_ptr<CaptureStopConfirmation> &confirmation, int code)
{
    // A stream that stopped by itself needs no further stop.
    confirmation->confirmStopped();
    // A report from a replaced run ends here, after confirming its stream's stop.
    if (m_meetingToken != token)
        return;
    m_meetingToken = newUuid();
    m_meetingRunning = false;
    m_meetingDisplayID.reset();
    // The error code is put in the text, for example "System audio stopped (5)."
    if (onError)
        onError(QStringLiteral("System audio stopped (%1). Will reconnect automatically.").arg(code));
}

QCoro::Task<Result> AudioCapture::startMicrophone(CancelToken cancel)
{
    QPointer<AudioCapture> self(this);
    // Already running: success without a new token, so the current run keeps receiving buffers.
    if (m_microphoneRunning)
        co_return Result{};
    // Once a stop was left unconfirmed every later start fails here, since that flag is never
    // cleared.
    if (m_microphoneStopUnconfirmed)
        co_return failure(microphoneStopUnconfirmedText);

    const QUuid token = newUuid();
    m_microphoneToken = token;
    // The lease is shared by the tap and by each posted job; invalidating it drops even buffers
    // already posted.
    auto lease = std::make_shared<CaptureLease>();
    m_microphoneLease = lease;

    auto onAudio = [inbox = m_inbox, capture = this, token, lease](const AudioBuffer &buffer) {
        inbox->post([capture, token, lease, buffer] { capture->receiveMicrophoneAudio(token, lease, buffer); });
    };
    auto operation = [microphone = m_microphone, lease, onAudio](CancelToken operationCancel) {
        // Start progress is ignored; only the audio callback is used.
        return microphone->start(lease, operationCancel, [](const QString &) {}, onAudio);
    };
    // Bounded by microphoneStartSeconds (12).
    Result result = co_await AsyncDeadline::run(microphoneStartSeconds, QStringLiteral("Microphone startup"), cancel,
                                                std::move(operation), m_services.clock);
    if (!self)
        co_return std::unexpected(AudioCaptureError(Cancelled{}));
    if (result && cancel.isCancelled())
        result = std::unexpected(AudioCaptureError(Cancelled{}));
    // A stop or newer start replaced the token during the await, so this run is reported as
    // Cancelled.
    if (result && m_microphoneToken != token)
        result = std::unexpected(AudioCaptureError(Cancelled{}));
    if (result) {
        m_microphoneRunning = true;
        co_return result;
    }

    // Invalidated on every failure, before the stop, so no buffer from this run is delivered.
    lease->invalidate();
    if (m_microphoneToken == token) {
        (void)co_await stopMicrophone();
    }
    // A timed-out start becomes the not-ready text; other errors, including Cancelled, pass
    // through.
    if (result.error().is<DeadlineError>())
        co_return failure(microphoneNotReadyText);
    co_return result;
}

QCoro::Task<bool> AudioCapture::stopMicrophone()
{
    QPointer<AudioCapture> self(this);
    // A new token and a cleared lease, so delivery stops at once, before the device has closed.
    m_microphoneToken = newUuid();
    m_microphoneRunning = false;
    if (m_microphoneLease) {
        m_microphoneLease->invalidate();
        m_microphoneLease.reset();
    }
    // Its own token: the caller giving up does not abandon the stop.
    auto operation = [microphone = m_microphone](CancelToken) { return stopMicrophoneDevice(microphone); };
    // Bounded by microphoneStopSeconds (3).
    const auto stopped = co_await AsyncDeadline::run(microphoneStopSeconds, QStringLiteral("Stopping microphone"),
                                                     CancelToken(), std::move(operation), m_services.clock);
    if (!self)
        co_return false;
    // Set for the rest of the object's life; startMicrophone refuses from then on.
    if (!stopped)
        m_microphoneStopUnconfirmed = true;
    // False also when an earlier stop was left unconfirmed, even if this one succeeded.
    co_return !m_microphoneStopUnconfirmed;
}

void AudioCapture::receiveMicrophoneAudio(const QUuid &token, const std::shared_ptr<CaptureLease> &lease,
                                          const AudioBuffer &buffer)
{
    // Both the token and the lease must still be current; either one alone failing drops the
    // buffer.
    if (m_microphoneToken == token && lease->isValid() && onAudio)
        onAudio(Speaker::candidate, buffer);
}

QCoro::Task<bool> AudioCapture::stop()
{
    // Both start at once; each runs its state changes here on the GUI thread.
    QCoro::Task<bool> microphone = stopMicrophone();
    QCoro::Task<bool> meeting = stopMeeting();
    // Awaited in order, but both were already started, so they run concurrently.
    const bool microphoneStopped = co_await microphone;
    const bool meetingStopped = co_await meeting;
    co_return microphoneStopped && meetingStopped;
}

QCoro::Task<Result> AudioCapture::requestMicrophonePermission(bool allowPrompt, CancelToken cancel)
{
    const MediaAuthorization status = m_services.permissions->microphoneStatus();
    // Already granted: success without prompting.
    if (status == MediaAuthorization::Authorized)
        co_return Result{};
    // Only an undetermined status with prompting allowed shows the prompt; a denied status or a
    // disallowed prompt falls through to the waiting text.
    if (status == MediaAuthorization::NotDetermined && allowPrompt) {
        auto operation = [permissions = m_services.permissions](CancelToken) { return askForMicrophone(permissions); };
        const auto granted = co_await AsyncDeadline::run(permissionSeconds, QStringLiteral("Microphone permission"),
                                                         cancel, std::move(operation), m_services.clock);
        if (!granted)
            co_return std::unexpected(granted.error());
        // The user declined the prompt, which gives a different text from merely waiting.
        if (!*granted)
            co_return failure(microphoneRefusedText);
        // Checked after the answer: a grant that arrives after the caller gave up still reports
        // Cancelled.
        if (cancel.isCancelled())
            co_return std::unexpected(AudioCaptureError(Cancelled{}));
        co_return Result{};
    }
    co_return failure(microphoneWaitingText);
}

QCoro::Task<Result> AudioCapture::requestSpeechPermission(bool allowPrompt, CancelToken cancel)
{
    MediaAuthorization status = m_services.permissions->speechStatus();
    if (status == MediaAuthorization::NotDetermined && allowPrompt) {
        auto operation = [permissions = m_services.permissions](CancelToken) { return askForSpeech(permissions); };
        const auto answered = co_await AsyncDeadline::run(
            permissionSeconds, QStringLiteral("Speech Recognition permission"), cancel, std::move(operation),
            m_services.clock);
        if (!answered)
            co_return std::unexpected(answered.error());
        // The prompt's answer replaces the status read before it.
        status = *answered;
    }
    // Checked even when no prompt was shown.
    if (cancel.isCancelled())
        co_return std::unexpected(AudioCaptureError(Cancelled{}));
    // Anything but Authorized fails, including an undetermined status when prompting is not
    // allowed.
    if (status != MediaAuthorization::Authorized)
        co_return failure(speechWaitingText);
    co_return Result{};
}

} // namespace brivane
