/*
 * Converts a workspace to and from a JSON object with the keys "settings" and "knowledge", handing
 * each to its item type's own converter.
 */
#include "app/account/Workspace.h"

namespace brivane {

QJsonObject Workspace::toJson() const
{
    return QJsonObject {
        {QStringLiteral("settings"), settings.toJson()},
        {QStringLiteral("knowledge"), json::fromList(knowledge, &KnowledgeItem::toJson)},
    };
}

JsonResult<Workspace> Workspace::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("Workspace"));
    Workspace workspace;
    workspace.settings = r.value(QStringLiteral("settings"), &Settings::fromJson);
    workspace.knowledge = r.list(QStringLiteral("knowledge"), &KnowledgeItem::fromJson);
    return r.finish(std::move(workspace));
}

} // namespace brivane
