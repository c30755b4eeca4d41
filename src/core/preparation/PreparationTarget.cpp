/*
 * Reads one preparation target from JSON by taking all seven fields as strings through one reader.
 * updated_at is stored untouched so it can be echoed back exactly.
 */
#include "core/preparation/PreparationTarget.h"

namespace brivane {

JsonResult<PreparationTarget> PreparationTarget::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PreparationTarget"));
    PreparationTarget target {
        .id = r.string(QStringLiteral("id")),
        .company = r.string(QStringLiteral("company")),
        .role = r.string(QStringLiteral("role")),
        .team = r.string(QStringLiteral("team")),
        .jd = r.string(QStringLiteral("jd")),
        .guide = r.string(QStringLiteral("guide")),
        .updated_at = r.string(QStringLiteral("updated_at")),
    };
    return r.finish(std::move(target));
}

} // namespace brivane
