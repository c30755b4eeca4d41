#include "core/async/SteadyClock.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <limits>

#include <sys/timerfd.h>
#include <unistd.h>

namespace brivane {

namespace {

// A kernel timer on the clock's own id, armed for the absolute due time. A timer on
// CLOCK_BOOTTIME counts the time the computer slept, so a due time that passed during a
// suspend fires on wake instead of after the rest of the delay.
class TimerFdWakeup final : public ScheduledWakeup
{
public:
    // Fails (returns null) when the kernel gives no timer, for instance without file descriptors.
    static std::unique_ptr<ScheduledWakeup> create(const SteadyClock &clock, clockid_t id, SteadyClock::Duration delay,
                                                   std::function<void()> &callback)
    {
        const int fd = timerfd_create(id, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        const SteadyClock::Duration due = clock.now() + std::max(delay, SteadyClock::Duration::zero());
        itimerspec spec{};
        spec.it_value.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(due).count();
        spec.it_value.tv_nsec = (due % std::chrono::seconds(1)).count();
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1; // zero would disarm the timer
        if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<ScheduledWakeup>(new TimerFdWakeup(fd, std::move(callback)));
    }

    ~TimerFdWakeup() override
    {
        // The callback may destroy this wakeup from inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->disconnect();
        m_notifier->deleteLater();
        ::close(m_fd);
    }

private:
    TimerFdWakeup(int fd, std::function<void()> callback)
        : m_fd(fd)
        , m_callback(std::move(callback))
        , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read))
    {
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { fire(); });
    }

    void fire()
    {
        quint64 expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return; // not expired yet (a spurious wakeup)
        m_notifier->setEnabled(false);
        // Move the callback out first: it may destroy this object.
        auto callback = std::move(m_callback);
        m_callback = nullptr;
        if (callback)
            callback();
    }

    int m_fd;
    std::function<void()> m_callback;
    QSocketNotifier *m_notifier;
};

// The fallback: a QTimer on the system's monotonic time, re-armed until the clock itself
// has reached the due time: long delays exceed QTimer's range, and CLOCK_BOOTTIME may run
// ahead of it.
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
        if (auto wakeup = TimerFdWakeup::create(*this, m_id, delay, callback))
            return wakeup;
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
