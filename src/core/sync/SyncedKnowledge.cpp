/*
 * Converts one knowledge entry and its dirty and selected flags to and from JSON. toJson always
 * writes all three keys, and fromJson reads each of them as required through one JsonReader.
 */
#include "core/sync/SyncedKnowledge.h"

namespace brivane {

QJsonObject SyncedKnowledge::toJson() const
{
    return QJsonObject {
        {QStringLiteral("record"), record.toJson()},
        {QStringLiteral("dirty"), dirty},
        {QStringLiteral("selected"), selected},
    };
}

JsonResult<SyncedKnowledge> SyncedKnowledge::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SyncedKnowledge"));
    SyncedKnowledge entry;
    entry.record = r.value(QStringLiteral("record"), &CloudKnowledge::fromJson);
    entry.dirty = r.boolean(QStringLiteral("dirty"));
    entry.selected = r.boolean(QStringLiteral("selected"));
    return r.finish(std::move(entry));
}

} // namespace brivane
