#pragma once

#include <QDateTime>

#include <memory>

namespace brivane {

// Calendar time: credential expiry, dates written into records, HTTP dates. It can jump
// when the user sets the clock, so nothing measures durations with it.
class WallClock
{
public:
    virtual ~WallClock() = default;

    // The current time in UTC.
    [[nodiscard]] virtual QDateTime now() const = 0;

    [[nodiscard]] static std::shared_ptr<WallClock> system();
};

} // namespace brivane
