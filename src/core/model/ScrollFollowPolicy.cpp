/*
 * User scrolls decide whether the view keeps following its end; resume() turns following back on.
 */
#include "core/model/ScrollFollowPolicy.h"

namespace brivane {

void ScrollFollowPolicy::userScrolled(double distanceFromBottom)
{
    // Strictly less than: ending exactly 28 points from the bottom stops following, while 27.9
    // keeps it.
    m_follows = distanceFromBottom < followDistance;
}

void ScrollFollowPolicy::resume()
{
    m_follows = true;
}

} // namespace brivane
