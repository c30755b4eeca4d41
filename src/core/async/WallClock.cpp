/*
 * Supplies one process-wide wall clock that reads the system's current UTC time.
 */
#include "core/async/WallClock.h"

namespace brivane {

namespace {

class SystemWallClock final : public WallClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace

std::shared_ptr<WallClock> WallClock::system()
{
    // A function-local static is built once, and thread-safely, on the first call; every later
    // call returns that same object.
    static const auto clock = std::make_shared<SystemWallClock>();
    return clock;
}

} // namespace brivane
