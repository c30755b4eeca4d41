/*
 * Decodes the body of a reply that created something into an optional material id and an optional
 * target, either from a parsed JSON value or from raw reply bytes.
 */
#include "core/preparation/PreparationSaved.h"

namespace brivane {

JsonResult<PreparationSaved> PreparationSaved::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("Saved"));
    PreparationSaved saved {
        .material_id = r.optString(QStringLiteral("material_id")),
        .target = r.optValue(QStringLiteral("target"), &PreparationTarget::fromJson),
    };
    return r.finish(std::move(saved));
}

JsonResult<PreparationSaved> PreparationSaved::decode(QByteArrayView body)
{
    auto value = parseJson(body);
    // A parse failure is returned as it is, so fromJson is only called on parsed JSON.
    if (!value)
        return std::unexpected(value.error());
    return fromJson(*value);
}

} // namespace brivane
