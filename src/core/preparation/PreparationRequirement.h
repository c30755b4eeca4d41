#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// One requirement the service derived for the current target.
struct PreparationRequirement {
    QString id;
    QString title;
    // What the requirement asks the user to show.
    QString prompt;

    bool operator==(const PreparationRequirement &) const = default;

    [[nodiscard]] static JsonResult<PreparationRequirement> fromJson(const QJsonValue &value);
};

} // namespace brivane
