/*
 * Reads one requirement from a JSON value by taking its id, title and prompt as strings through
 * one reader, whose finish yields the value or the error.
 */
#include "core/preparation/PreparationRequirement.h"

namespace brivane {

JsonResult<PreparationRequirement> PreparationRequirement::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PreparationRequirement"));
    PreparationRequirement requirement {
        .id = r.string(QStringLiteral("id")),
        .title = r.string(QStringLiteral("title")),
        .prompt = r.string(QStringLiteral("prompt")),
    };
    return r.finish(std::move(requirement));
}

} // namespace brivane
