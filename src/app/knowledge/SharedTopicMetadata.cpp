/*
 * Decodes a topic's metadata and its nested chapter, related-topic and translation objects from
 * JSON. Each decoder uses its own `JsonReader`, whose `finish` yields the value or the reader's
 * error. `SharedTopicMetadata::fromJson` hands its nested fields to the other decoders here:
 * translations as a map keyed by language code, the chapter as one object, and related topics as a
 * list.
 */
#include "app/knowledge/SharedTopicMetadata.h"

namespace brivane {

JsonResult<SharedChapter> SharedChapter::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedChapter"));
    SharedChapter c;
    c.slug = r.string(QStringLiteral("slug"));
    c.title = r.string(QStringLiteral("title"));
    // Read as an integer; chapters sort by this value.
    c.position = r.integer(QStringLiteral("position"));
    return r.finish(std::move(c));
}

JsonResult<SharedRelated> SharedRelated::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedRelated"));
    SharedRelated related;
    related.pack = r.string(QStringLiteral("pack"));
    related.path = r.string(QStringLiteral("path"));
    related.title = r.string(QStringLiteral("title"));
    return r.finish(std::move(related));
}

JsonResult<SharedTopicTranslation> SharedTopicTranslation::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedTopicTranslation"));
    SharedTopicTranslation t;
    // Every field except the editor note uses a required accessor, so a translation must carry all
    // of them.
    t.title = r.string(QStringLiteral("title"));
    t.body = r.string(QStringLiteral("body"));
    t.chapter_title = r.string(QStringLiteral("chapter_title"));
    t.summary = r.string(QStringLiteral("summary"));
    t.tags = r.stringList(QStringLiteral("tags"));
    t.difficulty = r.string(QStringLiteral("difficulty"));
    // The only optional field of a translation; `localized` copies its absence over the English
    // note.
    t.editor_note = r.optString(QStringLiteral("editor_note"));
    return r.finish(std::move(t));
}

JsonResult<SharedTopicMetadata> SharedTopicMetadata::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedTopicMetadata"));
    SharedTopicMetadata m;
    // Each map value is decoded as a translation; `SharedArticle::localized` reads the "zh" key.
    m.translations = r.optMap(QStringLiteral("translations"), &SharedTopicTranslation::fromJson);
    m.editor_note = r.optString(QStringLiteral("editor_note"));
    // An absent chapter leaves `localized` unable to set a translated chapter title.
    m.chapter = r.optValue(QStringLiteral("chapter"), &SharedChapter::fromJson);
    m.number = r.optString(QStringLiteral("number"));
    m.difficulty = r.optString(QStringLiteral("difficulty"));
    m.tags = r.optStringList(QStringLiteral("tags"));
    m.summary = r.optString(QStringLiteral("summary"));
    m.attribution = r.optString(QStringLiteral("attribution"));
    m.provenance = r.optString(QStringLiteral("provenance"));
    m.checked_at = r.optString(QStringLiteral("checked_at"));
    // Each related topic is decoded by `SharedRelated::fromJson`.
    m.related = r.optList(QStringLiteral("related"), &SharedRelated::fromJson);
    return r.finish(std::move(m));
}

} // namespace brivane
