/*
 * Reads a requirement-material link, with its two ids and its confirmed and stale flags, from a
 * JSON object through JsonReader, and finish produces the JsonResult.
 */
#include "core/preparation/PreparationLink.h"

namespace brivane {

JsonResult<PreparationLink> PreparationLink::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PreparationLink"));
    PreparationLink link {
        .requirement_id = r.string(QStringLiteral("requirement_id")),
        .material_id = r.string(QStringLiteral("material_id")),
        .confirmed = r.boolean(QStringLiteral("confirmed")),
        .stale = r.boolean(QStringLiteral("stale")),
    };
    return r.finish(std::move(link));
}

} // namespace brivane
