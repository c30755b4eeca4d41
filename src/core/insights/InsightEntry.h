/*
 * Declares the insight card record with defaulted equality and JSON conversion. make builds a card
 * field by field, and the source's toJson and fromJson use each field's name as its key.
 */
#pragma once

#include "core/foundation/Json.h"
#include "core/insights/InsightSource.h"
#include "core/insights/PythonExecution.h"
#include "core/policy/AnswerSection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace brivane {

// One insight card.
struct InsightEntry {
    std::optional<PythonExecution> python;
    QUuid id;
    QUuid questionID;
    qint64 questionRevision = 0;
    QString title;
    QString body;
    QStringList bullets;
    // An unset optional and an empty list are different values, and the defaulted operator== tells
    // them apart.
    std::optional<QList<AnswerSection>> sections;
    QList<InsightSource> sources;
    double time = 0; // session clock, seconds

    // A card without a Python record; `sources` comes before `sections` here.
    [[nodiscard]] static InsightEntry make(const QUuid &id, const QUuid &questionID, qint64 questionRevision,
        const QString &title, const QString &body, const QStringList &bullets, const QList<InsightSource> &sources,
        const std::optional<QList<AnswerSection>> &sections, double time);

    // Compares every field member by member, including python and the optional sections.
    bool operator==(const InsightEntry &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<InsightEntry> fromJson(const QJsonValue &value);
};

} // namespace brivane
