#pragma once

#include "core/async/Cancelled.h"

#include <expected>
#include <mutex>

namespace brivane {

// Whether one capture start attempt is still wanted. Shared by the GUI thread, the
// capture worker and the audio delivery thread; once invalid it stays invalid.
class CaptureLease
{
public:
    [[nodiscard]] bool isValid() const;
    void invalidate();
    // Cancelled once the lease is invalid.
    [[nodiscard]] std::expected<void, Cancelled> check() const;

private:
    mutable std::mutex m_mutex;
    bool m_valid = true;
};

} // namespace brivane
