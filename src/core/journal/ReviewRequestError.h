#pragma once

#include "core/foundation/Json.h"

#include <QString>

#include <optional>

namespace brivane {

// The review service's failure body, carried as received.
struct ReviewRequestError {
    QString error;
    std::optional<bool> dispatched;

    [[nodiscard]] QString description() const { return error; }
    bool operator==(const ReviewRequestError &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewRequestError> fromJson(const QJsonValue &value);
};

} // namespace brivane
