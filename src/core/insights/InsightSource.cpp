/*
 * Converts an insight card's web source to and from JSON: id, title and url are always written and
 * read as required strings, while accessedAt and excerpt appear only when set.
 */
#include "core/insights/InsightSource.h"

namespace brivane {

QJsonObject InsightSource::toJson() const
{
    QJsonObject o {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("url"), url},
    };
    // Absent optionals leave their keys out rather than writing a null.
    json::putOptional(o, QStringLiteral("accessedAt"), accessedAt);
    json::putOptional(o, QStringLiteral("excerpt"), excerpt);
    return o;
}

JsonResult<InsightSource> InsightSource::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("InsightSource"));
    InsightSource s;
    s.id = r.string(QStringLiteral("id"));
    s.title = r.string(QStringLiteral("title"));
    s.url = r.string(QStringLiteral("url"));
    s.accessedAt = r.optString(QStringLiteral("accessedAt"));
    s.excerpt = r.optString(QStringLiteral("excerpt"));
    return r.finish(std::move(s));
}

} // namespace brivane
