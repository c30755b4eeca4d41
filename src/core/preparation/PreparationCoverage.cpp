/*
 * Reads the three coverage counts from a JSON object through JsonReader, and finish wraps the
 * filled struct into the JsonResult the caller gets.
 */
#include "core/preparation/PreparationCoverage.h"

namespace brivane {

JsonResult<PreparationCoverage> PreparationCoverage::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PreparationCoverage"));
    PreparationCoverage coverage {
        .done = r.integer(QStringLiteral("done")),
        .total = r.integer(QStringLiteral("total")),
        .materials = r.integer(QStringLiteral("materials")),
    };
    return r.finish(std::move(coverage));
}

} // namespace brivane
