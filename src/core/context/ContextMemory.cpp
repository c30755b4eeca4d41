/*
 * Writes a summary memory to JSON and reads it back: a UUID id, the sources map of event id to
 * hash as string values, the text and the time.
 */
#include "core/context/ContextMemory.h"

namespace brivane {

QJsonObject ContextMemory::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("sources"), json::fromMap(sources, [](const QString &hash) { return hash; })},
        {QStringLiteral("text"), text},
        {QStringLiteral("time"), time},
    };
}

JsonResult<ContextMemory> ContextMemory::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ContextMemory"));
    // The reader's results are listed in the struct's declaration order, as aggregate
    // initialisation requires.
    ContextMemory memory {
        r.uuid(QStringLiteral("id")),
        r.map(QStringLiteral("sources"), [](const QJsonValue &v) { return json::toString(v); }),
        r.string(QStringLiteral("text")),
        r.number(QStringLiteral("time")),
    };
    return r.finish(std::move(memory));
}

} // namespace brivane
