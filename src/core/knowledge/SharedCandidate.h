#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// An entry the shared-knowledge search looked at before it chose its hits; shown only in
// the diagnostic text of a lookup.
struct SharedCandidate {
    QString id;
    QString title;
    QString pack_title;
    QString version_id;
    double score = 0;
    qint64 coverage = 0;

    bool operator==(const SharedCandidate &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SharedCandidate> fromJson(const QJsonValue &value);
};

} // namespace brivane
