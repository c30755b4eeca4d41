#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// One journal quote that a finding of a review report cites. Only ever decoded.
struct ReviewEvidence {
    QString id; // the cited event's id
    QString quote;

    bool operator==(const ReviewEvidence &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewEvidence> fromJson(const QJsonValue &value);
};

} // namespace brivane
