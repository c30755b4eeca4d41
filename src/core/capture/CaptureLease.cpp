/*
 * Implements the lease's one-way validity flag under a mutex, so the GUI, worker and audio threads
 * all read and clear it consistently.
 */
#include "core/capture/CaptureLease.h"

namespace brivane {

bool CaptureLease::isValid() const
{
    std::lock_guard guard(m_mutex);
    return m_valid;
}

void CaptureLease::invalidate()
{
    std::lock_guard guard(m_mutex);
    m_valid = false;
}

std::expected<void, Cancelled> CaptureLease::check() const
{
    if (!isValid())
        return std::unexpected(Cancelled{});
    return {};
}

} // namespace brivane
