#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// One of the user's materials the service considers for the target. Its id is the id of
// a knowledge entry, as text.
struct PreparationMaterial {
    QString id;
    QString title;
    // The material's version stamp, echoed back when the user confirms it.
    QString updated_at;

    bool operator==(const PreparationMaterial &) const = default;

    [[nodiscard]] static JsonResult<PreparationMaterial> fromJson(const QJsonValue &value);
};

} // namespace brivane
