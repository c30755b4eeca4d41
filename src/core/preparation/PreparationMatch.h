#pragma once

#include "core/foundation/Json.h"

#include <QString>
#include <QStringList>

namespace brivane {

// The service's analysis of one material against one requirement.
struct PreparationMatch {
    QString requirement_id;
    QString material_id;
    // The passage of the material that serves as evidence.
    QString quote;
    QString reason;
    // Points the material does not cover yet.
    QStringList missing;
    // Follow-up questions to prepare for.
    QStringList questions;
    // Version stamp of the analysis, not of the material.
    QString updated_at;

    bool operator==(const PreparationMatch &) const = default;

    [[nodiscard]] static JsonResult<PreparationMatch> fromJson(const QJsonValue &value);
};

} // namespace brivane
