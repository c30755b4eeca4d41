#pragma once

#include "core/foundation/Json.h"
#include "core/model/KnowledgeItem.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// One top-level folder of the private library.
struct LibraryCollection {
    QUuid id;
    QString title;
    std::optional<QString> default_key; // "career", "behavioral", "projects", "inbox"
    QString updated_at; // the backend's version stamp, never interpreted

    bool operator==(const LibraryCollection &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<LibraryCollection> fromJson(const QJsonValue &value);
};

// One folder inside a collection.
struct LibrarySection {
    QUuid id;
    QUuid collection_id;
    QString title;
    std::optional<QString> default_key; // "resumes", "unsorted"
    QString updated_at;

    bool operator==(const LibrarySection &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<LibrarySection> fromJson(const QJsonValue &value);
};

// The whole organisation of one account's library, as the backend's library procedures
// reply it. Never edited on this side: each reply replaces it whole.
struct LibraryStructure {
    QList<LibraryCollection> collections;
    QList<LibrarySection> sections;
    std::optional<QList<QUuid>> entry_order;

    bool operator==(const LibraryStructure &) const = default;

    // The items in display order: those listed in entry_order first, in that order, then
    // the others in input order.
    [[nodiscard]] QList<KnowledgeItem> ordered(const QList<KnowledgeItem> &items) const;
    // "Collection → Section", or "Inbox → Unsorted" when the section or its collection is unknown.
    [[nodiscard]] QString path(const std::optional<QUuid> &sectionID) const;
    // The built-in section an entry belongs to by its kind and category.
    [[nodiscard]] std::optional<QUuid> defaultSection(const KnowledgeItem &item) const;
    // The given section when it exists in an existing collection, else the Inbox's Unsorted section.
    [[nodiscard]] std::optional<QUuid> browsingSection(const std::optional<QUuid> &sectionID) const;
    // A copy of the item with its display path set.
    [[nodiscard]] KnowledgeItem decorated(const KnowledgeItem &item) const;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<LibraryStructure> fromJson(const QJsonValue &value);

private:
    [[nodiscard]] const LibraryCollection *collection(const QUuid &id) const;
    [[nodiscard]] std::optional<QUuid> builtInSection(const QString &collectionKey, const QString &sectionKey) const;
};

} // namespace brivane
