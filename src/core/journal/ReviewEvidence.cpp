/*
 * Converts a cited journal quote to and from JSON; both id and quote are written, and both are
 * read as required strings.
 */
#include "core/journal/ReviewEvidence.h"

namespace brivane {

QJsonObject ReviewEvidence::toJson() const
{
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("quote"), quote}};
}

JsonResult<ReviewEvidence> ReviewEvidence::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewEvidence"));
    ReviewEvidence e;
    e.id = r.string(QStringLiteral("id"));
    e.quote = r.string(QStringLiteral("quote"));
    return r.finish(std::move(e));
}

} // namespace brivane
