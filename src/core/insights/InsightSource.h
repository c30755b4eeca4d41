#pragma once

#include "core/foundation/Json.h"

#include <QString>

#include <optional>

namespace brivane {

// One web source behind an insight card, as the service gives it.
struct InsightSource {
    QString id;
    QString title;
    QString url;
    std::optional<QString> accessedAt;
    std::optional<QString> excerpt;

    bool operator==(const InsightSource &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<InsightSource> fromJson(const QJsonValue &value);
};

} // namespace brivane
