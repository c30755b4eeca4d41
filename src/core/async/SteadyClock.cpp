#include "core/async/SteadyClock.h"

#include <QObject>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <limits>

namespace brivane {

namespace {

// A QTimer on the system's monotonic time, re-armed until the clock itself has reached the
// due time: long delays exceed QTimer's range, and CLOCK_BOOTTIME may run ahead of it.
class TimerWakeup final : public ScheduledWakeup
{
public:
    TimerWakeup(const SteadyClock &clock, SteadyClock::Duration delay, std::function<void()> callback)
        : m_clock(clock)
        , m_due(clock.now() + std::max(delay, SteadyClock::Duration::zero()))
        , m_callback(std::move(callback))
        , m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { fire(); });
        arm(delay <= SteadyClock::Duration::zero());
    }

    ~TimerWakeup() override
    {
        // The callback may destroy this wakeup from inside the timer's own signal.
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    void arm(bool immediately)
    {
        using namespace std::chrono;
        const auto remaining = m_due - m_clock.now();
        qint64 ms = immediately ? 0 : duration_cast<milliseconds>(remaining + milliseconds(1) - nanoseconds(1)).count();
        ms = std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max());
        m_timer->start(static_cast<int>(ms));
    }

    void fire()
    {
        if (m_clock.now() < m_due) {
            arm(false);
            return;
        }
        // Move the callback out first: it may destroy this object.
        auto callback = std::move(m_callback);
        m_callback = nullptr;
        if (callback)
            callback();
    }

    const SteadyClock &m_clock;
    SteadyClock::Duration m_due;
    std::function<void()> m_callback;
    QTimer *m_timer;
};

class SystemClock final : public SteadyClock
{
public:
    explicit SystemClock(clockid_t id)
        : m_id(id)
    {
    }

    Duration now() const override
    {
        timespec ts{};
        clock_gettime(m_id, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }

    std::unique_ptr<ScheduledWakeup> schedule(Duration delay, std::function<void()> callback) override
    {
        return std::make_unique<TimerWakeup>(*this, delay, std::move(callback));
    }

private:
    clockid_t m_id;
};

} // namespace

std::shared_ptr<SteadyClock> SteadyClock::monotonic()
{
    // steady_clock is CLOCK_MONOTONIC on Linux.
    static const auto clock = std::make_shared<SystemClock>(CLOCK_MONOTONIC);
    return clock;
}

std::shared_ptr<SteadyClock> SteadyClock::continuous()
{
    static const auto clock = std::make_shared<SystemClock>(CLOCK_BOOTTIME);
    return clock;
}

SteadyClock::Duration durationFromSeconds(double seconds)
{
    constexpr double century = 100.0 * 365.25 * 86400.0;
    if (std::isnan(seconds) || seconds <= 0)
        return SteadyClock::Duration::zero();
    return std::chrono::duration_cast<SteadyClock::Duration>(std::chrono::duration<double>(std::min(seconds, century)));
}

} // namespace brivane
