/*
 * Declares the answer card of a live session as a plain value type that compares field by field
 * and converts to and from JSON.
 */
#pragma once

#include "core/foundation/Json.h"
#include "core/knowledge/SharedKnowledgeHit.h"
#include "core/policy/AnswerSection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace brivane {

// One answer card of the live session.
struct PromptEntry {
    QUuid id;
    QString title;
    // Always present, unlike KnowledgeItem::kind.
    QString kind;
    QString body;
    QStringList bullets;
    QStringList sources;
    std::optional<QList<SharedKnowledgeHit>> sharedReferences;
    std::optional<QList<AnswerSection>> sections;
    double time = 0; // session clock, seconds

    // A new card with a fresh random id.
    [[nodiscard]] static PromptEntry make(QString title, QString kind, QString body, QStringList bullets,
                                          QStringList sources, std::optional<QList<SharedKnowledgeHit>> sharedReferences,
                                          std::optional<QList<AnswerSection>> sections, double time);

    // Compares every field, id and time included, so two cards built by make from the same content
    // still differ by id.
    bool operator==(const PromptEntry &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<PromptEntry> fromJson(const QJsonValue &value);
};

} // namespace brivane
