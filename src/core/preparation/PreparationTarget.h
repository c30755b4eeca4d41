#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// One saved preparation target as the preparation service sends it. `updated_at` is the
// service's version stamp, opaque to us and echoed back exactly as received.
struct PreparationTarget {
    QString id;
    QString company;
    QString role;
    QString team;
    QString jd;
    QString guide;
    QString updated_at;

    bool operator==(const PreparationTarget &) const = default;

    [[nodiscard]] static JsonResult<PreparationTarget> fromJson(const QJsonValue &value);
};

} // namespace brivane
