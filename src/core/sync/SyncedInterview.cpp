/*
 * Converts one interview entry and its sync flags to and from JSON. fromJson reads every field
 * through one JsonReader, and finish returns either the entry or the reader's error.
 */
#include "core/sync/SyncedInterview.h"

namespace brivane {

QJsonObject SyncedInterview::toJson() const
{
    QJsonObject o {
        {QStringLiteral("record"), record.toJson()},
        {QStringLiteral("uploaded"), uploaded},
        {QStringLiteral("pendingDelete"), pendingDelete},
    };
    // Written only when set, so files without it stay what they were.
    if (newerThanBackend)
        o.insert(QStringLiteral("newerThanBackend"), true);
    return o;
}

JsonResult<SyncedInterview> SyncedInterview::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SyncedInterview"));
    SyncedInterview entry;
    entry.record = r.value(QStringLiteral("record"), &CloudInterview::fromJson);
    entry.uploaded = r.boolean(QStringLiteral("uploaded"));
    entry.pendingDelete = r.boolean(QStringLiteral("pendingDelete"));
    // A missing key reads as false, which matches toJson leaving the key out when the flag is
    // false.
    entry.newerThanBackend = r.optBoolean(QStringLiteral("newerThanBackend")).value_or(false);
    return r.finish(std::move(entry));
}

} // namespace brivane
