/*
 * Decodes pack rows and their nested catalog objects from JSON. Each `fromJson` reads required
 * fields with the plain accessors and fields that may be absent with the opt variants, and
 * `finish` returns the value or the reader's error. `pageFromJson` runs the pack decoder over
 * every element of a row array through `decodeRowPage`.
 */
#include "app/knowledge/SharedPack.h"

#include "app/knowledge/SharedRowPage.h"

namespace brivane {

JsonResult<SharedPackCatalog> SharedPackCatalog::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedPackCatalog"));
    SharedPackCatalog c;
    c.kind = r.optString(QStringLiteral("kind"));
    c.company = r.optString(QStringLiteral("company"));
    c.role = r.optString(QStringLiteral("role"));
    // Roles and domains stay absent, rather than empty, when the key is missing.
    c.roles = r.optStringList(QStringLiteral("roles"));
    c.domains = r.optStringList(QStringLiteral("domains"));
    c.guide = r.optString(QStringLiteral("guide"));
    return r.finish(std::move(c));
}

JsonResult<SharedPack> SharedPack::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedPack"));
    SharedPack p;
    p.id = r.uuid(QStringLiteral("id"));
    p.slug = r.optString(QStringLiteral("slug"));
    p.updated_at = r.optString(QStringLiteral("updated_at"));
    p.title = r.string(QStringLiteral("title"));
    p.description = r.string(QStringLiteral("description"));
    p.author = r.string(QStringLiteral("author"));
    p.license = r.string(QStringLiteral("license"));
    p.source_url = r.string(QStringLiteral("source_url"));
    p.language = r.string(QStringLiteral("language"));
    p.tags = r.stringList(QStringLiteral("tags"));
    // No current version is read as absent rather than failing the row.
    p.current_version = r.optUuid(QStringLiteral("current_version"));
    // The nested catalog object goes through `SharedPackCatalog::fromJson`, so a bad catalog fails
    // the whole pack.
    p.catalog = r.optValue(QStringLiteral("catalog"), &SharedPackCatalog::fromJson);
    return r.finish(std::move(p));
}

JsonResult<QList<SharedPack>> SharedPack::pageFromJson(const QJsonValue &value)
{
    // The first bad row fails the page, with its index prefixed to the message.
    return decodeRowPage(value, &SharedPack::fromJson);
}

} // namespace brivane
