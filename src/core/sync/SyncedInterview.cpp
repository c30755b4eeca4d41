#include "core/sync/SyncedInterview.h"

namespace brivane {

QJsonObject SyncedInterview::toJson() const
{
    return QJsonObject {
        {QStringLiteral("record"), record.toJson()},
        {QStringLiteral("uploaded"), uploaded},
        {QStringLiteral("pendingDelete"), pendingDelete},
    };
}

JsonResult<SyncedInterview> SyncedInterview::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SyncedInterview"));
    SyncedInterview entry;
    entry.record = r.value(QStringLiteral("record"), &CloudInterview::fromJson);
    entry.uploaded = r.boolean(QStringLiteral("uploaded"));
    entry.pendingDelete = r.boolean(QStringLiteral("pendingDelete"));
    return r.finish(std::move(entry));
}

} // namespace brivane
