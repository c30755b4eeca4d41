/*
 * Decodes an account's whole preparation state. decode parses the reply bytes and passes the value
 * to fromJson. fromJson reads the lists, the optional current target, the coverage and the two
 * flags through one reader and returns what its finish yields.
 */
#include "core/preparation/PreparationState.h"

namespace brivane {

JsonResult<PreparationState> PreparationState::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PreparationState"));
    // Braced initializers are evaluated left to right, so the keys are read in member order.
    // targets and target share PreparationTarget::fromJson, but only target goes through the
    // optional read.
    PreparationState state {
        .targets = r.list(QStringLiteral("targets"), &PreparationTarget::fromJson),
        .target = r.optValue(QStringLiteral("target"), &PreparationTarget::fromJson),
        .requirements = r.list(QStringLiteral("requirements"), &PreparationRequirement::fromJson),
        .materials = r.list(QStringLiteral("materials"), &PreparationMaterial::fromJson),
        .matches = r.list(QStringLiteral("matches"), &PreparationMatch::fromJson),
        .links = r.list(QStringLiteral("links"), &PreparationLink::fromJson),
        .coverage = r.value(QStringLiteral("coverage"), &PreparationCoverage::fromJson),
        .needs_analysis = r.boolean(QStringLiteral("needs_analysis")),
        .model_available = r.boolean(QStringLiteral("model_available")),
    };
    return r.finish(std::move(state));
}

JsonResult<PreparationState> PreparationState::decode(QByteArrayView body)
{
    auto value = parseJson(body);
    // The parse error is passed on unchanged, so a malformed body never reaches fromJson.
    if (!value)
        return std::unexpected(value.error());
    return fromJson(*value);
}

} // namespace brivane
