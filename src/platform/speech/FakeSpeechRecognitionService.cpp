#include "platform/speech/FakeSpeechRecognitionService.h"

#include <algorithm>
#include <utility>

namespace brivane {

FakeSpeechSession::FakeSpeechSession(SpeechResultHandler handler, bool keepsAudioAfterFinish)
    : m_handler(std::move(handler))
    , m_keepsAudioAfterFinish(keepsAudioAfterFinish)
{
}

bool FakeSpeechSession::append(const AudioBuffer &buffer, double offset)
{
    // Offsets never reach back into audio already given: a buffer offered before the end of the
    // last one is placed at that end. For a last buffer at 1.0 lasting 0.5, an offset of 1.2 is
    // stored as 1.5, while 2.0 stays 2.0, keeping the gap.
    const double end = m_buffers.isEmpty() ? 0 : m_offsets.last() + m_buffers.last().durationSeconds();
    m_buffers.append(buffer);
    m_offsets.append(std::max(offset, end));
    // Reports a requested drop only once; later appends report false again.
    return std::exchange(m_dropOnNextAppend, false);
}
void FakeSpeechSession::finish() { m_finished = true; }
void FakeSpeechSession::cancel() { m_cancelled = true; }
QList<SpeechUnheardAudio> FakeSpeechSession::takeUnheardAudio()
{
    // Hands the list over; a second call gives nothing until leaveUnheard runs again.
    return std::exchange(m_unheard, {});
}
void FakeSpeechSession::leaveUnheard(qsizetype count, const QList<qsizetype> &shortened)
{
    m_unheard.clear();
    for (qsizetype i = 0; i < m_buffers.size(); ++i) {
        // With 5 buffers, a count of 2 and shortened {4}, only buffer 3 is reported. A count of 0
        // reports none, and one above the size reports all.
        if (i >= m_buffers.size() - count && !shortened.contains(i))
            m_unheard.append({m_buffers.at(i), m_offsets.at(i)});
    }
}

void FakeSpeechSession::respond(const std::optional<SpeechRecognitionUpdate> &update,
                                const std::optional<SpeechRecognizerError> &error)
{
    respondWithSequence(m_sequence + 1, update, error);
}

void FakeSpeechSession::respondWithSequence(int sequence, const std::optional<SpeechRecognitionUpdate> &update,
                                            const std::optional<SpeechRecognizerError> &error)
{
    // Keeps the highest number sent, so respond after respondWithSequence(5) sends 6; a lower
    // number is still sent but does not lower the counter.
    m_sequence = qMax(m_sequence, sequence);
    if (m_handler)
        m_handler(update, error, sequence);
}

double FakeSpeechSession::seconds() const
{
    double total = 0;
    for (const AudioBuffer &buffer : m_buffers)
        total += buffer.durationSeconds();
    return total;
}

std::expected<void, SpeechServiceError> FakeSpeechRecognitionService::prepare(const QString &locale, bool)
{
    // Counted before any check, so failed calls count too.
    ++m_prepareCalls;
    if (prepareFailure)
        return std::unexpected(*prepareFailure);
    if (!supportsLocale(locale))
        return std::unexpected(SpeechServiceError{unavailableText(locale)});
    // Set only on success; a failed prepare leaves the earlier locale in place.
    m_preparedLocale = locale;
    return {};
}

std::shared_ptr<SpeechRecognitionSession> FakeSpeechRecognitionService::begin(bool, SpeechResultHandler handler)
{
    // Each session copies the flag as it is at begin, so changing keepAudioAfterFinish later
    // affects only later sessions.
    auto session = std::make_shared<FakeSpeechSession>(std::move(handler), keepAudioAfterFinish);
    m_sessions.append(session);
    return session;
}

bool FakeSpeechRecognitionService::supportsLocale(const QString &locale) const
{
    return installedLocales.contains(locale);
}

bool FakeSpeechRecognitionService::supportsOnDeviceRecognition(const QString &locale) const
{
    return supportsLocale(locale);
}

std::shared_ptr<FakeSpeechSession> FakeSpeechRecognitionService::lastSession() const
{
    return m_sessions.isEmpty() ? nullptr : m_sessions.last();
}

} // namespace brivane
