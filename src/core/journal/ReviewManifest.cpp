/*
 * Describes one session's upload. make fills the session id, the chunk, event and dropped counts
 * and the interrupted flag, and leaves schema_version and images_retained at the values the type
 * gives them. toJson and fromJson carry all seven keys.
 */
#include "core/journal/ReviewManifest.h"

namespace brivane {

ReviewManifest ReviewManifest::make(
    const QUuid &session_id, qint64 chunks, qint64 events, qint64 dropped, bool interrupted)
{
    ReviewManifest manifest;
    manifest.session_id = session_id;
    manifest.chunks = chunks;
    manifest.events = events;
    manifest.dropped = dropped;
    manifest.interrupted = interrupted;
    return manifest;
}

QJsonObject ReviewManifest::toJson() const
{
    return QJsonObject {
        {QStringLiteral("schema_version"), schema_version},
        {QStringLiteral("session_id"), json::fromUuid(session_id)},
        {QStringLiteral("chunks"), chunks},
        {QStringLiteral("events"), events},
        {QStringLiteral("dropped"), dropped},
        {QStringLiteral("interrupted"), interrupted},
        {QStringLiteral("images_retained"), images_retained},
    };
}

JsonResult<ReviewManifest> ReviewManifest::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewManifest"));
    ReviewManifest m;
    // The counts are taken as stored; nothing here checks that they are non-negative or that
    // dropped fits within events.
    m.schema_version = r.integer(QStringLiteral("schema_version"));
    m.session_id = r.uuid(QStringLiteral("session_id"));
    m.chunks = r.integer(QStringLiteral("chunks"));
    m.events = r.integer(QStringLiteral("events"));
    m.dropped = r.integer(QStringLiteral("dropped"));
    m.interrupted = r.boolean(QStringLiteral("interrupted"));
    m.images_retained = r.boolean(QStringLiteral("images_retained"));
    return r.finish(std::move(m));
}

} // namespace brivane
