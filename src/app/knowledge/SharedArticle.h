#pragma once

#include "app/knowledge/SharedTopicMetadata.h"
#include "core/foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// One topic of a shared pack as the explore reader shows it: a row of the backend table
// "knowledge_pack_entries" (columns id, source_path, title, body, source_url, metadata).
// Title and body are English; translations live in the metadata.
struct SharedArticle {
    static constexpr double ideographsPerMinute = 400;
    static constexpr double wordsPerMinute = 200;

    QUuid id;
    std::optional<QString> source_path;
    QString title;
    QString body; // Markdown
    QString source_url; // the base of relative links
    std::optional<SharedTopicMetadata> metadata;

    bool operator==(const SharedArticle &) const = default;

    // The article in a reading language: the "zh" translation's texts when `language` is
    // exactly "zh" and one exists, else the article as it is.
    [[nodiscard]] SharedArticle localized(const QString &language) const;
    // Estimated reading time in whole minutes, at least 1: CJK ideographs at 400 a minute,
    // other words at 200.
    [[nodiscard]] qint64 readingMinutes() const;
    // The body with relative Markdown links to ".md" pages made absolute against the
    // source, which must be a plain https address; images and other links stay as written.
    [[nodiscard]] QString readingBody() const;

    [[nodiscard]] static JsonResult<SharedArticle> fromJson(const QJsonValue &value);
    // One page of rows; a single bad row fails the whole page.
    [[nodiscard]] static JsonResult<QList<SharedArticle>> pageFromJson(const QJsonValue &value);
};

} // namespace brivane
