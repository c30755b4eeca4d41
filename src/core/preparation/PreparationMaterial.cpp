/*
 * Reads a material's id, title and version stamp from a JSON object through JsonReader, and finish
 * produces the JsonResult.
 */
#include "core/preparation/PreparationMaterial.h"

namespace brivane {

JsonResult<PreparationMaterial> PreparationMaterial::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PreparationMaterial"));
    PreparationMaterial material {
        .id = r.string(QStringLiteral("id")),
        .title = r.string(QStringLiteral("title")),
        .updated_at = r.string(QStringLiteral("updated_at")),
    };
    return r.finish(std::move(material));
}

} // namespace brivane
