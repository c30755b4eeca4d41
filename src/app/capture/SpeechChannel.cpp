/*
 * Streams one speaker's audio into a speech recognition service in segments and turns its updates
 * into transcripts. While idle, buffers wait in a short pre-roll until one is loud enough.
 * beginPendingSegment then opens a request, replays the held packets and schedules rotation.
 * Rotation finishes the request and waits for a final result. A final result, a finalisation
 * timeout or a failure retires the segment, and any audio the recogniser did not hear is fed back
 * in its place. Each request has its own generation UUID, which the result callback must match.
 * onTranscript and onError may destroy the channel, so QPointer checks follow them.
 */
#include "app/capture/SpeechChannel.h"

#include "app/capture/PCM.h"
#include "core/foundation/Uuid.h"
#include "platform/speech/PocketSphinxSpeechService.h"

#include <QPointer>

namespace brivane {

namespace {

const QString recoveryBufferFullText
    = QStringLiteral("Caption recovery buffer is full; some audio could not be retained.");
const QString finalizationTimedOutText
    = QStringLiteral("Caption finalization timed out; keeping the last text and continuing.");
const QString waitingForSpeechText = QStringLiteral("Waiting for speech · captions resume with the next audio");

} // namespace

SpeechChannel::SpeechChannel(Speaker speaker, std::shared_ptr<SpeechRecognitionService> service, SpeechChannelClocks clocks,
                             QObject *parent)
    : QObject(parent)
    , m_speaker(speaker)
    , m_service(service ? std::move(service) : std::make_shared<PocketSphinxSpeechService>())
    , m_clocks(std::move(clocks))
    , m_generation(newUuid())
    , m_sessionStart(m_clocks.wall->now())
{
}

SpeechChannel::~SpeechChannel()
{
    if (m_recognition)
        m_recognition->cancel();
}

std::expected<void, AppError> SpeechChannel::start(const QString &locale, bool allowNetwork,
                                                   const QDateTime &sessionStart)
{
    // While a block from a settings failure lasts, start fails with the same message and changes
    // no state.
    if (m_clocks.wall->now() < m_retryAfter && m_blockedMessage)
        return std::unexpected(AppError{*m_blockedMessage});
    m_blockedMessage.reset();
    m_active = false;
    // Retiring publishes whatever the previous segment had still pending.
    retireSegment();
    m_pending.clear();
    m_streamEnd.reset();
    m_allowNetwork = allowNetwork;
    m_sessionStart = sessionStart;
    m_failures = 0;
    // On failure m_active stays false, so append and accept ignore all audio until a later start
    // succeeds.
    if (auto prepared = m_service->prepare(locale, allowNetwork); !prepared)
        return std::unexpected(AppError{prepared.error().message});
    m_active = true;
    return {};
}

void SpeechChannel::append(const AudioBuffer &buffer)
{
    if (!m_active || buffer.frameLength() <= 0)
        return;
    // The input is one stream: while a request takes it or it is held for one, each buffer
    // follows the one before it, however late the computer hands it over; idle, a buffer is
    // placed when it arrives.
    const bool idle = !m_recognition && !m_retrying;
    // Idle, a buffer arriving 12.3 s into the session is placed at 12.3. While busy, the next 0.1
    // s buffer is placed at 12.4 even if it arrives at 12.6.
    const double time = idle || !m_streamEnd ? secondsSinceStart() : *m_streamEnd;
    m_streamEnd = time + buffer.durationSeconds();
    accept(buffer, time);
}

void SpeechChannel::accept(const AudioBuffer &buffer, double time)
{
    if (!m_active || buffer.frameLength() <= 0)
        return;
    // While retrying, or while draining a recogniser that drops audio once finished, audio is held
    // for the next request; a true result from append is reported as the buffer being full.
    if (m_retrying || (m_draining && !m_recognition->keepsAudioAfterFinish())) {
        if (m_pending.append(buffer, time, recoveryBufferSeconds))
            reportError(recoveryBufferFullText);
        return;
    }
    if (m_recognition) {
        // A recogniser that stays behind lets whole lines of what waits go: say so, as when
        // held audio goes.
        if (m_recognition->append(buffer, time - m_transcript->timeBase()))
            reportError(recoveryBufferFullText);
        return;
    }
    // Idle: keep a short pre-roll and open a request at the first sound.
    m_pending.append(buffer, time, preRollSeconds);
    // level returns 0 for non-float32 audio, so such a buffer opens a request at once instead of
    // waiting for sound.
    if (buffer.format().sampleFormat != AudioSampleFormat::Float32 || PCM::level(buffer) > soundLevel)
        beginPendingSegment();
}

void SpeechChannel::stop()
{
    m_active = false;
    retireSegment();
    m_pending.clear();
    m_streamEnd.reset();
}

void SpeechChannel::unblock()
{
    m_retryAfter = distantPast;
    m_blockedMessage.reset();
}

void SpeechChannel::beginPendingSegment()
{
    // The packets are copied before clearing, so the replay below cannot see new arrivals.
    const QList<SpeechPendingAudio::Packet> packets = m_pending.packets;
    m_pending.clear();
    if (!m_active || packets.isEmpty())
        return;

    // Any callback still due from an earlier request carries the old generation and is ignored.
    const QUuid generation = newUuid();
    m_generation = generation;
    // The transcript's time base is the first packet's time; the offsets given to the recogniser
    // are measured from it.
    m_transcript.emplace(m_speaker, packets.first().time);
    m_lastCallbackSequence = 0;

    QPointer<SpeechChannel> weak(this);
    m_recognition = m_service->begin(m_allowNetwork, [weak, generation](const auto &update, const auto &error,
                                                                        int sequence) {
        if (weak)
            weak->handleResult(generation, update, error, sequence);
    });
    bool dropped = false;
    for (const SpeechPendingAudio::Packet &packet : packets)
        dropped = m_recognition->append(packet.buffer, packet.time - packets.first().time) || dropped;

    m_rotation = m_clocks.timers->schedule(durationFromSeconds(rotationSeconds), [weak] {
        if (weak)
            weak->rotateSegment();
    });
    if (dropped)
        reportError(recoveryBufferFullText);
}

void SpeechChannel::handleResult(const QUuid &generation, const std::optional<SpeechRecognitionUpdate> &update,
                                 const std::optional<SpeechRecognizerError> &error, int sequence)
{
    if (!m_active || m_generation != generation)
        return;
    // Sequences restart at 0 with each request; repeated or out-of-order callbacks are dropped.
    if (sequence <= m_lastCallbackSequence)
        return;
    m_lastCallbackSequence = sequence;

    if (update) {
        m_failures = 0;
        if (m_transcript) {
            QPointer<SpeechChannel> weak(this);
            // publish may destroy the channel.
            publish(m_transcript->receive(update->text, update->words, update->final, sequence, secondsSinceStart()));
            if (!weak)
                return;
        }
        if (update->final) {
            // A result and an error in the same call: the result wins.
            resumeAfter(unheardAudio());
            return;
        }
    }
    if (error)
        handleFailure(SpeechFailure(*error));
}

void SpeechChannel::resumeAfter(const QList<SpeechPendingAudio::Packet> &unheard)
{
    QPointer<SpeechChannel> weak(this);
    // retireSegment publishes, and publishing may destroy the channel.
    retireSegment();
    if (!weak)
        return;
    if (unheard.isEmpty()) {
        // Nothing was left unheard, so the next request starts from whatever is pending; with
        // nothing pending, it returns at once.
        beginPendingSegment();
        return;
    }
    // The recogniser ran behind and ended the request before hearing all it was given: that
    // audio comes first, as if it arrived now, each buffer at its own place, then what was
    // held meanwhile.
    const QList<SpeechPendingAudio::Packet> held = m_pending.packets;
    m_pending.clear();
    // accept keeps each packet's time. Idle, it refills the pre-roll until a loud packet opens a
    // request, and the packets after that go straight to the new request.
    for (const SpeechPendingAudio::Packet &packet : unheard + held) {
        if (!weak)
            return;
        accept(packet.buffer, packet.time);
    }
}

QList<SpeechPendingAudio::Packet> SpeechChannel::unheardAudio()
{
    if (!m_recognition || !m_transcript)
        return {};
    QList<SpeechPendingAudio::Packet> packets;
    for (const SpeechUnheardAudio &unheard : m_recognition->takeUnheardAudio())
        packets.append({unheard.buffer, m_transcript->timeBase() + unheard.offset});
    return packets;
}

void SpeechChannel::rotateSegment()
{
    // Rotation happens only once per request; a draining request is already waiting for its final
    // result.
    if (!m_active || !m_recognition || m_draining)
        return;
    m_rotation.reset();
    m_draining = true;
    m_recognition->finish();
    // Snapshot used by finalizationDue to see whether the recogniser is still making progress.
    m_heardAtCheck = m_recognition->heardSeconds();
    awaitFinalResult();
}

void SpeechChannel::awaitFinalResult()
{
    QPointer<SpeechChannel> weak(this);
    m_recovery = m_clocks.timers->schedule(durationFromSeconds(finalizationSeconds), [weak] {
        if (weak)
            weak->finalizationDue();
    });
}

void SpeechChannel::finalizationDue()
{
    // A recogniser running behind the audio reaches the end of the request in its own time;
    // only one that has stopped hearing times out.
    if (const double heard = m_recognition ? m_recognition->heardSeconds() : 0; heard > m_heardAtCheck) {
        m_heardAtCheck = heard;
        awaitFinalResult();
        return;
    }
    QPointer<SpeechChannel> weak(this);
    reportError(finalizationTimedOutText);
    if (weak)
        resumeAfter(unheardAudio());
}

void SpeechChannel::retireSegment()
{
    // The generation is replaced first, so late callbacks from the cancelled request are dropped.
    m_generation = newUuid();
    m_rotation.reset();
    m_recovery.reset();
    m_draining = false;
    m_retrying = false;
    // The member is cleared before cancel, so anything cancel calls back into sees no request.
    if (auto recognition = std::exchange(m_recognition, nullptr))
        recognition->cancel();
    if (m_transcript) {
        // The assembler is moved out and the member cleared before publishing, so a re-entrant
        // retire finds nothing to finish twice.
        SpeechTranscriptAssembler assembler = std::move(*m_transcript);
        m_transcript.reset();
        publish(assembler.finish());
    }
}

void SpeechChannel::handleFailure(const SpeechFailure &failure)
{
    QPointer<SpeechChannel> weak(this);
    retireSegment();
    if (!weak)
        return;

    // A failure that needs a settings change blocks start for blockSeconds with its message.
    if (failure.needsSettings()) {
        m_blockedMessage = failure.message();
        m_retryAfter = m_clocks.wall->now().addMSecs(qint64(blockSeconds * 1000));
        stop();
        reportError(failure.message());
        return;
    }
    // No speech does not count as a failure; a new request opens from any audio held meanwhile.
    if (failure.isNoSpeech()) {
        m_failures = 0;
        reportError(waitingForSpeechText);
        if (weak)
            beginPendingSegment();
        return;
    }
    ++m_failures;
    // Audio arriving while retrying is held in m_pending, up to recoveryBufferSeconds, and opens
    // the next request when the retry timer fires.
    if (m_failures < maximumFailures) {
        m_retrying = true;
        reportError(failure.message() + QStringLiteral(". Reconnecting; buffering audio…"));
        if (!weak)
            return;
        m_recovery = m_clocks.timers->schedule(durationFromSeconds(retrySeconds), [weak] {
            if (!weak)
                return;
            weak->m_retrying = false;
            weak->m_recovery.reset();
            weak->beginPendingSegment();
        });
        return;
    }
    // After maximumFailures consecutive failures the channel stops; the next start resets the
    // count.
    stop();
    reportError(failure.message() + QStringLiteral(". Will retry automatically."));
}

void SpeechChannel::publish(const QList<Transcript> &transcripts)
{
    if (!onTranscript)
        return;
    QPointer<SpeechChannel> weak(this);
    for (const Transcript &transcript : transcripts) {
        // A callback may destroy the channel or clear onTranscript, so both are checked before
        // each transcript.
        if (!weak || !onTranscript)
            return;
        onTranscript(transcript);
    }
}

void SpeechChannel::reportError(const QString &text)
{
    if (onError)
        onError(text);
}

double SpeechChannel::secondsSinceStart() const
{
    // Uses the wall clock at millisecond precision, relative to the session start given to start.
    return double(m_sessionStart.msecsTo(m_clocks.wall->now())) / 1000.0;
}

} // namespace brivane
