#pragma once

#include "core/foundation/Json.h"
#include "core/model/KnowledgeItem.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace brivane {

// One row of the backend's "knowledge_items" table as this side holds it.
struct CloudKnowledge {
    QUuid id;
    QString title;
    QString body;
    QString category; // "story", "project", "idea" may be uploaded
    std::optional<QString> updated_at; // the backend's stamp, opaque; absent: never stored there
    std::optional<QString> archived_at; // present: archived
    std::optional<QString> kind;
    std::optional<QStringList> tags;
    std::optional<QString> voice_preference; // absent counts as "preserve" when comparing
    std::optional<QUuid> section_id;
    std::optional<QStringList> related_questions;

    static constexpr qsizetype maxTitleScalars = 160;
    static constexpr qsizetype maxBodyScalars = 50000;
    static constexpr qsizetype maxRelatedQuestions = 20;
    static constexpr qsizetype maxRelatedQuestionScalars = 500;
    static constexpr qsizetype maxTags = 20;
    static constexpr qsizetype maxTagCharacters = 64;

    // The row made from an application item: no stamps, related questions trimmed with
    // blank ones dropped, the item's category ("story" when none is stored).
    [[nodiscard]] static CloudKnowledge fromItem(const KnowledgeItem &item);
    // The application item of this row (no directory path).
    [[nodiscard]] KnowledgeItem toItem(bool selected) const;

    // Whether the row passes the client-side upload limits.
    [[nodiscard]] bool canUpload() const;
    // Whether both rows carry the same content; ids, stamps and archive times are not compared.
    [[nodiscard]] bool sameContent(const CloudKnowledge &other) const;

    bool operator==(const CloudKnowledge &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<CloudKnowledge> fromJson(const QJsonValue &value);
};

} // namespace brivane
