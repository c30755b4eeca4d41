#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// The user's link of a material to a requirement.
struct PreparationLink {
    QString requirement_id;
    QString material_id;
    // The user confirmed the material as usable evidence.
    bool confirmed = false;
    // The material changed after it was linked and needs another look.
    bool stale = false;

    bool operator==(const PreparationLink &) const = default;

    [[nodiscard]] static JsonResult<PreparationLink> fromJson(const QJsonValue &value);
};

} // namespace brivane
