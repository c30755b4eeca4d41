#pragma once

#include "platform/audio/SystemAudioSource.h"

#include <QFuture>
#include <QPromise>

#include <optional>

namespace brivane {

// A scripted stream: starts and stops succeed, fail or wait until the test releases
// them; the test delivers audio and stop reports itself.
class FakeSystemAudioStream final : public SystemAudioStream
{
public:
    explicit FakeSystemAudioStream(SystemAudioCallbacks callbacks);
    ~FakeSystemAudioStream() override;

    QCoro::Task<std::expected<void, SystemAudioError>> startCapture() override;
    QCoro::Task<std::expected<void, SystemAudioError>> stopCapture() override;

    // Script, set before the call it affects.
    std::optional<SystemAudioError> startFailure;
    std::optional<SystemAudioError> stopFailure;
    bool holdStart = false;
    bool holdStop = false;
    // Lets a held start or stop finish.
    void releaseStart();
    void releaseStop();

    // As the capture thread would: hand a block or a stop report to the callbacks.
    void deliver(const AudioBuffer &buffer) const;
    void stopByItself(const SystemAudioError &error);

    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] int startCalls() const { return m_startCalls; }
    [[nodiscard]] int stopCalls() const { return m_stopCalls; }
    // Operations that ran to their end.
    [[nodiscard]] int completedStops() const { return m_completedStops; }

private:
    SystemAudioCallbacks m_callbacks;
    QPromise<void> m_startGate;
    QPromise<void> m_stopGate;
    bool m_running = false;
    int m_startCalls = 0;
    int m_stopCalls = 0;
    int m_completedStops = 0;
};

class FakeSystemAudioSource final : public SystemAudioSource
{
public:
    std::expected<std::shared_ptr<SystemAudioStream>, SystemAudioError>
    createStream(SystemAudioCallbacks callbacks) override;

    // Script: the next createStream fails with this error.
    std::optional<SystemAudioError> createFailure;
    // Script applied to every new stream before it is handed out.
    std::function<void(FakeSystemAudioStream &)> configure;

    // Every stream created so far, oldest first.
    [[nodiscard]] const QList<std::shared_ptr<FakeSystemAudioStream>> &streams() const { return m_streams; }
    [[nodiscard]] std::shared_ptr<FakeSystemAudioStream> lastStream() const;

private:
    QList<std::shared_ptr<FakeSystemAudioStream>> m_streams;
};

} // namespace brivane
