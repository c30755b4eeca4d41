/*
 * Builds, categorises and serialises KnowledgeItem; toJson and fromJson use the same key names,
 * which are the field names.
 */
#include "core/model/KnowledgeItem.h"

namespace brivane {

KnowledgeItem KnowledgeItem::make(QString title, QString body, bool selected)
{
    KnowledgeItem item;
    item.id = newUuid();
    item.title = std::move(title);
    item.body = std::move(body);
    item.selected = selected;
    return item;
}

QString KnowledgeItem::category() const
{
    return storedCategory.value_or(QStringLiteral("story"));
}

void KnowledgeItem::setCategory(const QString &category)
{
    // Storing even "story" makes storedCategory present, so an item after setCategory("story")
    // compares unequal to one that never had it set, although category() returns "story" for both.
    storedCategory = category;
}

QJsonObject KnowledgeItem::toJson() const
{
    // The four non-optional fields are always written; each optional goes through putOptional
    // under its own key.
    QJsonObject o{
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("selected"), selected},
    };
    json::putOptional(o, QStringLiteral("kind"), kind);
    json::putOptional(o, QStringLiteral("tags"), tags);
    json::putOptional(o, QStringLiteral("voicePreference"), voicePreference);
    json::putOptional(o, QStringLiteral("sectionID"), sectionID);
    json::putOptional(o, QStringLiteral("relatedQuestions"), relatedQuestions);
    json::putOptional(o, QStringLiteral("directoryPath"), directoryPath);
    json::putOptional(o, QStringLiteral("storedCategory"), storedCategory);
    return o;
}

JsonResult<KnowledgeItem> KnowledgeItem::fromJson(const QJsonValue &value)
{
    // Each field is read through r and the result comes from r.finish, so the reader decides how a
    // missing or wrongly typed key is reported, with "KnowledgeItem" given to it as the label.
    JsonReader r(value, QStringLiteral("KnowledgeItem"));
    KnowledgeItem k;
    k.id = r.uuid(QStringLiteral("id"));
    k.title = r.string(QStringLiteral("title"));
    k.body = r.string(QStringLiteral("body"));
    k.selected = r.boolean(QStringLiteral("selected"));
    k.kind = r.optString(QStringLiteral("kind"));
    k.tags = r.optStringList(QStringLiteral("tags"));
    k.voicePreference = r.optString(QStringLiteral("voicePreference"));
    k.sectionID = r.optUuid(QStringLiteral("sectionID"));
    k.relatedQuestions = r.optStringList(QStringLiteral("relatedQuestions"));
    k.directoryPath = r.optString(QStringLiteral("directoryPath"));
    // The raw storedCategory is restored rather than category(), so an absent category stays
    // absent after a round trip.
    k.storedCategory = r.optString(QStringLiteral("storedCategory"));
    return r.finish(std::move(k));
}

} // namespace brivane
