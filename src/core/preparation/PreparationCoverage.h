#pragma once

#include "core/foundation/Json.h"

namespace brivane {

// The service's counts for the current target.
struct PreparationCoverage {
    // Requirements covered, out of `total`.
    qint64 done = 0;
    qint64 total = 0;
    // Materials considered.
    qint64 materials = 0;

    bool operator==(const PreparationCoverage &) const = default;

    [[nodiscard]] static JsonResult<PreparationCoverage> fromJson(const QJsonValue &value);
};

} // namespace brivane
