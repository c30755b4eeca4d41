#pragma once

#include "core/async/SteadyClock.h"
#include "core/async/WallClock.h"

#include <QDateTime>

#include <map>
#include <memory>
#include <utility>

namespace brivane {

// A clock for tests that moves only when told to. It is a steady clock and, through
// wallClock(), the matching wall clock: advance() moves both, so a test that moves time
// sees consistent dates.
//
// Wakeups scheduled with a positive delay fire inside advance(), in due order, with now()
// reading their due time while they run; a wakeup with a delay of zero or less fires on
// the next event-loop turn, as on the system clocks.
//
//   auto clock = std::make_shared<ManualClock>();
//   Client client(..., clock, clock->wallClock());
//   clock->advance(std::chrono::seconds(20));   // runs what fell due within 20 s
class ManualClock final : public SteadyClock, public std::enable_shared_from_this<ManualClock>
{
public:
    // Pending wakeups by due time, then by order of scheduling.
    using Queue = std::map<std::pair<Duration, quint64>, std::function<void()>>;

    explicit ManualClock(QDateTime wallStart = QDateTime(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC));

    Duration now() const override { return m_now; }
    std::unique_ptr<ScheduledWakeup> schedule(Duration delay, std::function<void()> callback) override;

    // A wall clock that reads this clock's calendar time. Create the ManualClock with
    // std::make_shared to use it.
    [[nodiscard]] std::shared_ptr<WallClock> wallClock();
    [[nodiscard]] QDateTime wallNow() const;
    // Sets the calendar time without moving the steady time (a user changing the clock).
    void setWallNow(const QDateTime &utc);

    // Moves both clocks forward and fires every wakeup that falls due on the way.
    void advance(Duration by);
    void advanceSeconds(double seconds) { advance(durationFromSeconds(seconds)); }

    // Wakeups with a positive delay that have neither fired nor been cancelled.
    [[nodiscard]] std::size_t pendingWakeups() const { return m_pending->size(); }

private:
    Duration m_now{std::chrono::hours(1)};
    QDateTime m_wallAtStart;
    Duration m_steadyAtStart{std::chrono::hours(1)};
    std::shared_ptr<Queue> m_pending = std::make_shared<Queue>();
    quint64 m_sequence = 0;
};

} // namespace brivane
