/*
 * Provides scripted system-audio streams for tests. Each stream's start and stop coroutines count
 * their calls and can wait on a promise gate until the test releases it. They then return the
 * scripted failure or change the running flag. The source creates the streams, applies configure
 * to each one, and keeps every stream it has made.
 */
#include "platform/audio/FakeSystemAudioSource.h"

#include <QCoroFuture>

namespace brivane {

FakeSystemAudioStream::FakeSystemAudioStream(SystemAudioCallbacks callbacks)
    : m_callbacks(std::move(callbacks))
{
    // The gates are started here so that waiting on their futures blocks until finish. The
    // destructor finishes both gates so that a held coroutine is not left waiting on an unfinished
    // promise.
    m_startGate.start();
    m_stopGate.start();
}

FakeSystemAudioStream::~FakeSystemAudioStream()
{
    m_startGate.finish();
    m_stopGate.finish();
}

QCoro::Task<std::expected<void, SystemAudioError>> FakeSystemAudioStream::startCapture()
{
    ++m_startCalls;
    // The call is counted before the wait, so startCalls shows a held start that has not finished
    // yet.
    if (holdStart)
        co_await qCoro(m_startGate.future()).waitForFinished();
    if (startFailure)
        co_return std::unexpected(*startFailure);
    m_running = true;
    co_return std::expected<void, SystemAudioError>{};
}

QCoro::Task<std::expected<void, SystemAudioError>> FakeSystemAudioStream::stopCapture()
{
    ++m_stopCalls;
    if (holdStop)
        co_await qCoro(m_stopGate.future()).waitForFinished();
    // This is counted after the gate, so a held stop shows in stopCalls but not in completedStops
    // until it is released.
    ++m_completedStops;
    if (stopFailure)
        co_return std::unexpected(*stopFailure);
    // Stopping a stream that is not running fails with notRunningCode, but it still counts as a
    // completed stop.
    if (!m_running)
        co_return std::unexpected(
            SystemAudioError{SystemAudioError::notRunningCode, QStringLiteral("The stream is not running.")});
    m_running = false;
    co_return std::expected<void, SystemAudioError>{};
}

void FakeSystemAudioStream::releaseStart() { m_startGate.finish(); }
void FakeSystemAudioStream::releaseStop() { m_stopGate.finish(); }

void FakeSystemAudioStream::deliver(const AudioBuffer &buffer) const
{
    if (m_callbacks.onAudio)
        m_callbacks.onAudio(buffer);
}

void FakeSystemAudioStream::stopByItself(const SystemAudioError &error)
{
    m_running = false;
    if (m_callbacks.onStopped)
        m_callbacks.onStopped(error);
}

std::expected<std::shared_ptr<SystemAudioStream>, SystemAudioError>
FakeSystemAudioSource::createStream(SystemAudioCallbacks callbacks)
{
    // std::exchange clears the scripted failure, so only the next createStream fails.
    if (createFailure)
        return std::unexpected(*std::exchange(createFailure, std::nullopt));
    auto stream = std::make_shared<FakeSystemAudioStream>(std::move(callbacks));
    if (configure)
        configure(*stream);
    // Streams are kept here as well as handed out, so the test can reach every one of them even
    // after the caller drops its own pointer.
    m_streams.append(stream);
    return stream;
}

std::shared_ptr<FakeSystemAudioStream> FakeSystemAudioSource::lastStream() const
{
    return m_streams.isEmpty() ? nullptr : m_streams.last();
}

} // namespace brivane
