#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace brivane {

// A pending wakeup of a SteadyClock. Destroying it cancels the wakeup; it may be
// destroyed from inside its own callback.
class ScheduledWakeup
{
public:
    virtual ~ScheduledWakeup() = default;
};

// A clock that only moves forward, read as the time since an arbitrary origin, that can
// also wake code after a delay measured on it. Two system clocks exist:
//   monotonic():  steady_clock, stands still while the computer sleeps (uptime): rate-limit
//                 blocks, debounces, admission, journal observation times;
//   continuous(): CLOCK_BOOTTIME, keeps counting while the computer sleeps: deadlines and
//                 measured durations.
// Tests inject a ManualClock instead and move it forward by hand.
class SteadyClock
{
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~SteadyClock() = default;

    [[nodiscard]] virtual Duration now() const = 0;
    [[nodiscard]] double nowSeconds() const { return std::chrono::duration<double>(now()).count(); }

    // Calls `callback` on the calling thread (which runs a Qt event loop) once `delay` has
    // passed on this clock. A delay of zero or less fires on the next event-loop turn.
    [[nodiscard]] virtual std::unique_ptr<ScheduledWakeup> schedule(Duration delay, std::function<void()> callback) = 0;

    [[nodiscard]] static std::shared_ptr<SteadyClock> monotonic();
    [[nodiscard]] static std::shared_ptr<SteadyClock> continuous();
};

// Seconds (fractions allowed) as a clock duration: NaN and negative values give zero, values
// beyond a century are held at a century so no arithmetic overflows.
[[nodiscard]] SteadyClock::Duration durationFromSeconds(double seconds);

} // namespace brivane
