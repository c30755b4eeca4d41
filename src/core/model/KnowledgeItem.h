#pragma once

#include "core/foundation/Json.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace brivane {

// One entry of the user's knowledge library.
struct KnowledgeItem {
    QUuid id;
    QString title;
    QString body;
    bool selected = false;
    std::optional<QString> kind;            // "story", "project", "resume", "reference", "note"
    std::optional<QStringList> tags;
    std::optional<QString> voicePreference; // "preserve", "light polish", "outline"
    std::optional<QUuid> sectionID;
    std::optional<QStringList> relatedQuestions;
    std::optional<QString> directoryPath;
    std::optional<QString> storedCategory;  // backing value of category()

    // A new entry with a fresh random id; every optional starts absent.
    [[nodiscard]] static KnowledgeItem make(QString title, QString body, bool selected);

    // The stored category, "story" when none is stored. Writing always stores the text,
    // "story" included.
    [[nodiscard]] QString category() const;
    void setCategory(const QString &category);

    bool operator==(const KnowledgeItem &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<KnowledgeItem> fromJson(const QJsonValue &value);
};

} // namespace brivane
