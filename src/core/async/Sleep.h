#pragma once

#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/async/SteadyClock.h"

#include <QCoroTask>

#include <expected>

namespace brivane {

// Suspends for `delay` on `clock`, or until `cancel` is cancelled, whichever comes first.
// Returns Cancelled when the token ended the sleep (or was cancelled before it began).
//
//   if (!co_await sleepFor(std::chrono::milliseconds(350), cancel, m_clock))
//       co_return;   // cancelled
[[nodiscard]] QCoro::Task<std::expected<void, Cancelled>>
sleepFor(SteadyClock::Duration delay, CancelToken cancel,
         std::shared_ptr<SteadyClock> clock = SteadyClock::monotonic());

} // namespace brivane
