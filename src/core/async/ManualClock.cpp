/*
 * Implements the test clock's scheduling. A positive delay goes into a shared map keyed by due
 * time and sequence number, and the returned QueuedWakeup erases that key when destroyed, which
 * cancels it; once fired, the key is gone and erasing does nothing. A delay of zero or less uses a
 * zero-interval QTimer instead. Calendar time is derived from the steady time elapsed since the
 * last anchor.
 */
#include "core/async/ManualClock.h"

#include <QObject>
#include <QTimer>

namespace brivane {

namespace {

class QueuedWakeup final : public ScheduledWakeup
{
public:
    QueuedWakeup(std::weak_ptr<ManualClock::Queue> queue, ManualClock::Queue::key_type key)
        : m_queue(std::move(queue))
        , m_key(key)
    {
    }
    ~QueuedWakeup() override
    {
        // Weak, since the wakeup may outlive the clock.
        if (auto queue = m_queue.lock())
            queue->erase(m_key);
    }

private:
    std::weak_ptr<ManualClock::Queue> m_queue;
    ManualClock::Queue::key_type m_key;
};

// A zero-delay wakeup: one event-loop turn, cancellable.
class NextTurnWakeup final : public ScheduledWakeup
{
public:
    explicit NextTurnWakeup(std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [callback = std::move(callback)] { callback(); });
        m_timer->start(0);
    }
    ~NextTurnWakeup() override
    {
        m_timer->stop();
        m_timer->disconnect();
        // Deleted later rather than now, since the destructor may run inside the timer's own
        // timeout signal.
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

class ManualWallClock final : public WallClock
{
public:
    explicit ManualWallClock(std::shared_ptr<const ManualClock> clock)
        : m_clock(std::move(clock))
    {
    }
    QDateTime now() const override { return m_clock->wallNow(); }

private:
    std::shared_ptr<const ManualClock> m_clock;
};

} // namespace

ManualClock::ManualClock(QDateTime wallStart)
    : m_wallAtStart(std::move(wallStart))
{
}

std::unique_ptr<ScheduledWakeup> ManualClock::schedule(Duration delay, std::function<void()> callback)
{
    if (delay <= Duration::zero())
        return std::make_unique<NextTurnWakeup>(std::move(callback));
    // The sequence number breaks ties: two wakeups due at the same time fire in the order
    // scheduled.
    const auto key = std::make_pair(m_now + delay, m_sequence++);
    m_pending->emplace(key, std::move(callback));
    return std::make_unique<QueuedWakeup>(m_pending, key);
}

std::shared_ptr<WallClock> ManualClock::wallClock()
{
    return std::make_shared<ManualWallClock>(shared_from_this());
}

QDateTime ManualClock::wallNow() const
{
    using namespace std::chrono;
    // Example: with the default start of 09:00 and m_now moved from 1 h to 1 h 30 s, this reads
    // 09:00:30.
    return m_wallAtStart.addMSecs(duration_cast<milliseconds>(m_now - m_steadyAtStart).count());
}

void ManualClock::setWallNow(const QDateTime &utc)
{
    m_wallAtStart = utc;
    // Re-anchoring at the current steady time makes later advances count from the new calendar
    // time.
    m_steadyAtStart = m_now;
}

void ManualClock::advance(Duration by)
{
    // A negative step is treated as zero, so time never goes back.
    const Duration target = m_now + std::max(by, Duration::zero());
    // Fire one at a time: a callback may schedule or cancel other wakeups.
    while (!m_pending->empty() && m_pending->begin()->first.first <= target) {
        auto first = m_pending->begin();
        // While a callback runs, now() reads its due time: from 1 h, advance(20 s) with a wakeup
        // due at 1 h 5 s shows it 1 h 5 s, then m_now ends at 1 h 20 s.
        m_now = std::max(m_now, first->first.first);
        // Taking the callback out and erasing its entry before calling lets the callback schedule
        // or cancel wakeups without touching this entry.
        auto callback = std::move(first->second);
        m_pending->erase(first);
        callback();
    }
    m_now = target;
}

} // namespace brivane
