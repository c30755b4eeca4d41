/*
 * Creates answer cards with a fresh id and converts them to and from JSON objects, using the field
 * names as keys.
 */
#include "core/model/PromptEntry.h"

namespace brivane {

PromptEntry PromptEntry::make(QString title, QString kind, QString body, QStringList bullets, QStringList sources,
                              std::optional<QList<SharedKnowledgeHit>> sharedReferences,
                              std::optional<QList<AnswerSection>> sections, double time)
{
    // Aggregate initialisation fills fields in declaration order, so this list must follow
    // PromptEntry.h; title, kind and body are all QString, so swapping any two of them there would
    // still compile and mix up the values.
    return PromptEntry{newUuid(),          std::move(title),   std::move(kind),     std::move(body), std::move(bullets),
                       std::move(sources), std::move(sharedReferences), std::move(sections), time};
}

QJsonObject PromptEntry::toJson() const
{
    // bullets and sources are always written, even when empty; only sharedReferences and sections
    // go through putOptional.
    QJsonObject o{
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("body"), body},
        {QStringLiteral("bullets"), json::fromStrings(bullets)},
        {QStringLiteral("sources"), json::fromStrings(sources)},
        {QStringLiteral("time"), time},
    };
    // Each list becomes a JSON array through json::fromList, which is given the element type's
    // toJson.
    json::putOptional(o, QStringLiteral("sharedReferences"), sharedReferences,
                      [](const QList<SharedKnowledgeHit> &hits) { return json::fromList(hits, &SharedKnowledgeHit::toJson); });
    json::putOptional(o, QStringLiteral("sections"), sections,
                      [](const QList<AnswerSection> &list) { return json::fromList(list, &AnswerSection::toJson); });
    return o;
}

JsonResult<PromptEntry> PromptEntry::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PromptEntry"));
    PromptEntry p;
    p.id = r.uuid(QStringLiteral("id"));
    p.title = r.string(QStringLiteral("title"));
    // Unlike KnowledgeItem's optional kind, a card's kind is read as a required string.
    p.kind = r.string(QStringLiteral("kind"));
    p.body = r.string(QStringLiteral("body"));
    p.bullets = r.stringList(QStringLiteral("bullets"));
    p.sources = r.stringList(QStringLiteral("sources"));
    p.sharedReferences = r.optList(QStringLiteral("sharedReferences"), &SharedKnowledgeHit::fromJson);
    p.sections = r.optList(QStringLiteral("sections"), &AnswerSection::fromJson);
    // Read as a plain number, the session clock in seconds that was passed to make.
    p.time = r.number(QStringLiteral("time"));
    return r.finish(std::move(p));
}

} // namespace brivane
