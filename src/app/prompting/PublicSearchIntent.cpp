/*
 * Converts the router's research request to and from JSON: topics and focus are always written and
 * required on reading, while version goes through json::putOptional and is read with optString.
 */
#include "app/prompting/PublicSearchIntent.h"

namespace brivane {

QJsonObject PublicSearchIntent::toJson() const
{
    QJsonObject object {
        {QStringLiteral("topics"), json::fromStrings(topics)},
        {QStringLiteral("focus"), focus},
    };
    json::putOptional(object, QStringLiteral("version"), version);
    return object;
}

JsonResult<PublicSearchIntent> PublicSearchIntent::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PublicSearchIntent"));
    PublicSearchIntent intent {
        r.stringList(QStringLiteral("topics")),
        r.string(QStringLiteral("focus")),
        r.optString(QStringLiteral("version")),
    };
    return r.finish(std::move(intent));
}

} // namespace brivane
