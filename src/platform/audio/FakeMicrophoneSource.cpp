/*
 * Provides a test microphone whose engines forward every call to the FakeMicrophoneSource that
 * made them. Each call is first recorded as an event string. It then returns the scripted format
 * or failure, or changes the shared tap and running flag under the source's mutex. deliver hands a
 * test's buffer to the tap that the latest installTap stored. Each engine keeps a reference to its
 * source, so the source must outlive every engine it creates.
 */
#include "platform/audio/FakeMicrophoneSource.h"

namespace brivane {

class FakeMicrophoneEngine final : public MicrophoneEngine
{
public:
    explicit FakeMicrophoneEngine(FakeMicrophoneSource &source)
        : m_source(source)
    {
        // Every engine logs to the same list, so the events of successive engines appear one after
        // another.
        m_source.record(QStringLiteral("create"));
    }

    ~FakeMicrophoneEngine() override { m_source.record(QStringLiteral("destroy")); }

    AudioFormat inputFormat() override
    {
        m_source.record(QStringLiteral("inputFormat"));
        return m_source.inputFormat;
    }

    AudioFormat outputFormat() override
    {
        m_source.record(QStringLiteral("outputFormat"));
        return m_source.outputFormat;
    }

    void installTap(qsizetype frames, const AudioFormat &, std::function<void(const AudioBuffer &)> block) override
    {
        // record releases the mutex before it calls onEvent, so a test's hook may call events(),
        // tapInstalled() or running() without deadlocking.
        m_source.record(QStringLiteral("installTap %1").arg(frames));
        std::lock_guard guard(m_source.m_mutex);
        m_source.m_tap = std::move(block);
    }

    void removeTap() override
    {
        m_source.record(QStringLiteral("removeTap"));
        std::lock_guard guard(m_source.m_mutex);
        m_source.m_tap = nullptr;
    }

    std::expected<void, MicrophoneError> start() override
    {
        m_source.record(QStringLiteral("start"));
        // A scripted failure returns before the running flag is set, so running() stays false.
        if (m_source.startFailure)
            return std::unexpected(*m_source.startFailure);
        std::lock_guard guard(m_source.m_mutex);
        m_source.m_running = true;
        return {};
    }

    void stop() override
    {
        m_source.record(QStringLiteral("stop"));
        std::lock_guard guard(m_source.m_mutex);
        m_source.m_running = false;
    }

private:
    FakeMicrophoneSource &m_source;
};

std::unique_ptr<MicrophoneEngine> FakeMicrophoneSource::createEngine()
{
    return std::make_unique<FakeMicrophoneEngine>(*this);
}

bool FakeMicrophoneSource::deliver(const AudioBuffer &buffer)
{
    // The tap is copied under the lock and called outside it. A removeTap during delivery
    // therefore cannot destroy the function while it runs, and the tap may call back into the
    // source.
    std::function<void(const AudioBuffer &)> tap;
    {
        std::lock_guard guard(m_mutex);
        tap = m_tap;
    }
    if (!tap)
        return false;
    tap(buffer);
    return true;
}

QStringList FakeMicrophoneSource::events() const
{
    std::lock_guard guard(m_mutex);
    return m_events;
}

bool FakeMicrophoneSource::tapInstalled() const
{
    std::lock_guard guard(m_mutex);
    return bool(m_tap);
}

bool FakeMicrophoneSource::running() const
{
    std::lock_guard guard(m_mutex);
    return m_running;
}

void FakeMicrophoneSource::record(const QString &event)
{
    {
        std::lock_guard guard(m_mutex);
        // Events are appended under the mutex because engines and the test may record from
        // different threads.
        m_events.append(event);
    }
    if (onEvent)
        onEvent(event);
}

} // namespace brivane
