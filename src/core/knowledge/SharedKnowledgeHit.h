#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// One result of the shared-knowledge search: reference material written by others.
struct SharedKnowledgeHit {
    QString id;
    QString entry_id;
    QString version_id;
    QString pack_id;
    QString pack_title;
    QString title;
    QString body;
    QString source_url;
    double score = 0;

    bool operator==(const SharedKnowledgeHit &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SharedKnowledgeHit> fromJson(const QJsonValue &value);
};

} // namespace brivane
