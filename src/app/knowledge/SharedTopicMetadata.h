#pragma once

#include "core/foundation/Json.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivane {

// The chapter of a book that holds a topic; chapters are ordered by `position`.
struct SharedChapter {
    QString slug;
    QString title;
    qint64 position = 0;

    bool operator==(const SharedChapter &) const = default;

    [[nodiscard]] static JsonResult<SharedChapter> fromJson(const QJsonValue &value);
};

[[nodiscard]] inline size_t qHash(const SharedChapter &chapter, size_t seed = 0) noexcept
{
    return qHashMulti(seed, chapter.slug, chapter.title, chapter.position);
}

// A topic of another pack, named by that pack and the topic's path there.
struct SharedRelated {
    QString pack;
    QString path;
    QString title;

    bool operator==(const SharedRelated &) const = default;

    [[nodiscard]] static JsonResult<SharedRelated> fromJson(const QJsonValue &value);
};

// A translated edition of a topic (one value of the metadata's "translations").
struct SharedTopicTranslation {
    QString title;
    QString body;
    QString chapter_title;
    QString summary;
    QStringList tags;
    QString difficulty;
    std::optional<QString> editor_note;

    bool operator==(const SharedTopicTranslation &) const = default;

    [[nodiscard]] static JsonResult<SharedTopicTranslation> fromJson(const QJsonValue &value);
};

// Everything about a topic beyond its title and body: the JSON object in an entry's
// "metadata" column.
struct SharedTopicMetadata {
    std::optional<QMap<QString, SharedTopicTranslation>> translations; // by language code
    std::optional<QString> editor_note;
    std::optional<SharedChapter> chapter;
    std::optional<QString> number;
    std::optional<QString> difficulty;
    std::optional<QStringList> tags;
    std::optional<QString> summary;
    std::optional<QString> attribution;
    std::optional<QString> provenance;
    std::optional<QString> checked_at;
    std::optional<QList<SharedRelated>> related;

    bool operator==(const SharedTopicMetadata &) const = default;

    [[nodiscard]] static JsonResult<SharedTopicMetadata> fromJson(const QJsonValue &value);
};

} // namespace brivane
