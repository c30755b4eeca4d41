/*
 * Holds the library's collections, sections and optional entry order, with their JSON forms, and
 * answers lookups over them. Sections point to their collection by collection_id; path,
 * browsingSection and builtInSection follow that link, and built-in folders are found by pairs of
 * default_key values rather than by id. ordered sorts items by entry_order, and path falls back to
 * a fixed inbox label whenever the link cannot be followed.
 */
#include "core/library/LibraryStructure.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace brivane {

namespace {

const QString &fallbackPath()
{
    // Returned when the section id is absent or unknown, or when its collection is missing.
    static const QString path = QStringLiteral("Inbox → Unsorted");
    return path;
}

} // namespace

QJsonObject LibraryCollection::toJson() const
{
    QJsonObject o {
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("updated_at"), updated_at},
    };
    json::putOptional(o, QStringLiteral("default_key"), default_key);
    return o;
}

JsonResult<LibraryCollection> LibraryCollection::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("LibraryCollection"));
    LibraryCollection c;
    c.id = r.uuid(QStringLiteral("id"));
    c.title = r.string(QStringLiteral("title"));
    c.default_key = r.optString(QStringLiteral("default_key"));
    c.updated_at = r.string(QStringLiteral("updated_at"));
    return r.finish(std::move(c));
}

QJsonObject LibrarySection::toJson() const
{
    QJsonObject o {
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("collection_id"), json::fromUuid(collection_id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("updated_at"), updated_at},
    };
    json::putOptional(o, QStringLiteral("default_key"), default_key);
    return o;
}

JsonResult<LibrarySection> LibrarySection::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("LibrarySection"));
    LibrarySection s;
    s.id = r.uuid(QStringLiteral("id"));
    s.collection_id = r.uuid(QStringLiteral("collection_id"));
    s.title = r.string(QStringLiteral("title"));
    s.default_key = r.optString(QStringLiteral("default_key"));
    s.updated_at = r.string(QStringLiteral("updated_at"));
    return r.finish(std::move(s));
}

QList<KnowledgeItem> LibraryStructure::ordered(const QList<KnowledgeItem> &items) const
{
    // Positions are indexes into entry_order; for a repeated id only its first occurrence counts.
    QHash<QUuid, qint64> position;
    if (entry_order) {
        position.reserve(entry_order->size());
        for (qsizetype i = 0; i < entry_order->size(); ++i)
            if (!position.contains(entry_order->at(i)))
                position.insert(entry_order->at(i), i);
    }
    // Unlisted items get the largest possible position, so they sort after every listed one.
    constexpr qint64 unlisted = std::numeric_limits<qint64>::max();
    QList<KnowledgeItem> sorted = items;
    // stable_sort keeps the input order among unlisted items: order [C,A] with items [A,B,C] gives
    // [C,A,B].
    std::stable_sort(sorted.begin(), sorted.end(), [&](const KnowledgeItem &a, const KnowledgeItem &b) {
        return position.value(a.id, unlisted) < position.value(b.id, unlisted);
    });
    return sorted;
}

const LibraryCollection *LibraryStructure::collection(const QUuid &id) const
{
    // A linear scan where the first collection with the id wins; the returned pointer points into
    // collections and stays valid only while that list is unchanged.
    const auto it = std::find_if(
        collections.cbegin(), collections.cend(), [&](const LibraryCollection &c) { return c.id == id; });
    return it == collections.cend() ? nullptr : &*it;
}

QString LibraryStructure::path(const std::optional<QUuid> &sectionID) const
{
    if (!sectionID)
        return fallbackPath();
    const auto section
        = std::find_if(sections.cbegin(), sections.cend(), [&](const LibrarySection &s) { return s.id == *sectionID; });
    if (section == sections.cend())
        return fallbackPath();
    const LibraryCollection *owner = collection(section->collection_id);
    if (!owner)
        return fallbackPath();
    // For example, collection "Career" and section "Resumes" give "Career → Resumes".
    return owner->title + QStringLiteral(" → ") + section->title;
}

std::optional<QUuid> LibraryStructure::builtInSection(const QString &collectionKey, const QString &sectionKey) const
{
    // Returns the first section, in list order, that carries the section key and belongs to a
    // collection with the collection key; the same section key under another collection is
    // skipped.
    for (const LibrarySection &section : sections) {
        if (section.default_key != sectionKey)
            continue;
        const bool inBuiltIn = std::any_of(collections.cbegin(), collections.cend(), [&](const LibraryCollection &c) {
            return c.id == section.collection_id && c.default_key == collectionKey;
        });
        if (inBuiltIn)
            return section.id;
    }
    return std::nullopt;
}

std::optional<QUuid> LibraryStructure::defaultSection(const KnowledgeItem &item) const
{
    // A resume kind wins over the category, so a resume goes to career/resumes even when its
    // category is story.
    if (item.kind == QStringLiteral("resume"))
        return builtInSection(QStringLiteral("career"), QStringLiteral("resumes"));
    const QString category = item.category();
    if (category == QStringLiteral("story"))
        return builtInSection(QStringLiteral("behavioral"), QStringLiteral("unsorted"));
    if (category == QStringLiteral("project"))
        return builtInSection(QStringLiteral("projects"), QStringLiteral("unsorted"));
    // Every other category goes to the inbox's unsorted section, and the result is none when that
    // built-in section is missing.
    return builtInSection(QStringLiteral("inbox"), QStringLiteral("unsorted"));
}

std::optional<QUuid> LibraryStructure::browsingSection(const std::optional<QUuid> &sectionID) const
{
    if (sectionID) {
        const auto section = std::find_if(
            sections.cbegin(), sections.cend(), [&](const LibrarySection &s) { return s.id == *sectionID; });
        // A section is kept only when it exists and its collection does too; otherwise browsing
        // falls back to inbox/unsorted.
        if (section != sections.cend() && collection(section->collection_id))
            return sectionID;
    }
    return builtInSection(QStringLiteral("inbox"), QStringLiteral("unsorted"));
}

KnowledgeItem LibraryStructure::decorated(const KnowledgeItem &item) const
{
    KnowledgeItem copy = item;
    // Only directoryPath changes on the copy; the item passed in is left untouched.
    copy.directoryPath = path(item.sectionID);
    return copy;
}

QJsonObject LibraryStructure::toJson() const
{
    QJsonObject o {
        {QStringLiteral("collections"), json::fromList(collections, &LibraryCollection::toJson)},
        {QStringLiteral("sections"), json::fromList(sections, &LibrarySection::toJson)},
    };
    json::putOptional(o, QStringLiteral("entry_order"), entry_order,
        [](const QList<QUuid> &ids) { return json::fromList(ids, &json::fromUuid); });
    return o;
}

JsonResult<LibraryStructure> LibraryStructure::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("LibraryStructure"));
    LibraryStructure s;
    s.collections = r.list(QStringLiteral("collections"), &LibraryCollection::fromJson);
    s.sections = r.list(QStringLiteral("sections"), &LibrarySection::fromJson);
    s.entry_order = r.optList(QStringLiteral("entry_order"), [](const QJsonValue &v) { return json::toUuid(v); });
    return r.finish(std::move(s));
}

} // namespace brivane
