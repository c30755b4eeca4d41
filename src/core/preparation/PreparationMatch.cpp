/*
 * Reads one analysis record from a JSON object through JsonReader, including the two ids, the
 * quote and reason, the missing and questions lists and the analysis stamp, and finish produces
 * the JsonResult.
 */
#include "core/preparation/PreparationMatch.h"

namespace brivane {

JsonResult<PreparationMatch> PreparationMatch::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PreparationMatch"));
    PreparationMatch match {
        .requirement_id = r.string(QStringLiteral("requirement_id")),
        .material_id = r.string(QStringLiteral("material_id")),
        .quote = r.string(QStringLiteral("quote")),
        .reason = r.string(QStringLiteral("reason")),
        .missing = r.stringList(QStringLiteral("missing")),
        .questions = r.stringList(QStringLiteral("questions")),
        .updated_at = r.string(QStringLiteral("updated_at")),
    };
    return r.finish(std::move(match));
}

} // namespace brivane
