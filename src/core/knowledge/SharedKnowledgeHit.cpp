#include "core/knowledge/SharedKnowledgeHit.h"

namespace brivane {

QJsonObject SharedKnowledgeHit::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("entry_id"), entry_id},
        {QStringLiteral("version_id"), version_id},
        {QStringLiteral("pack_id"), pack_id},
        {QStringLiteral("pack_title"), pack_title},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("source_url"), source_url},
        {QStringLiteral("score"), score},
    };
}

JsonResult<SharedKnowledgeHit> SharedKnowledgeHit::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedKnowledgeHit"));
    SharedKnowledgeHit h;
    h.id = r.string(QStringLiteral("id"));
    h.entry_id = r.string(QStringLiteral("entry_id"));
    h.version_id = r.string(QStringLiteral("version_id"));
    h.pack_id = r.string(QStringLiteral("pack_id"));
    h.pack_title = r.string(QStringLiteral("pack_title"));
    h.title = r.string(QStringLiteral("title"));
    h.body = r.string(QStringLiteral("body"));
    h.source_url = r.string(QStringLiteral("source_url"));
    h.score = r.number(QStringLiteral("score"));
    return r.finish(std::move(h));
}

} // namespace brivane
