#include "core/model/TimeLabel.h"

#include <cmath>
#include <limits>

namespace brivane {

QString timeLabel(double seconds)
{
    // NaN and negative times read as 0, times beyond the 64-bit range as its end.
    qint64 whole = 0;
    if (seconds >= 9.2e18)
        whole = std::numeric_limits<qint64>::max();
    else if (seconds > 0)
        whole = static_cast<qint64>(std::trunc(seconds));
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

} // namespace brivane
