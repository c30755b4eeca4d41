/*
 * Builds the user's text for a rate-limit block from its retry delay.
 */
#include "core/modelservice/ModelServiceFailure.h"

#include <algorithm>
#include <cmath>

namespace brivane {

QString ModelServiceFailure::description() const
{
    // A NaN delay, which clamp cannot order, shows as 0, and a negative one clamps to 0.
    const double seconds = std::isnan(retryAfter) ? 0.0 : std::clamp(retryAfter, 0.0, maxRetryAfter);
    return QStringLiteral("AI request limit reached. Retrying in %1 seconds; captions continue.")
        .arg(static_cast<qint64>(std::ceil(seconds)));
}

} // namespace brivane
