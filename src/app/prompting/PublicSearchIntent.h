#pragma once

#include "core/foundation/Json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brivane {

// A request for public technical research that the router attaches to a question: the
// topics to look up and what to find out about them.
struct PublicSearchIntent {
    QStringList topics;
    QString focus;
    // Not asked of the router; kept when a reply carries it.
    std::optional<QString> version;

    bool operator==(const PublicSearchIntent &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<PublicSearchIntent> fromJson(const QJsonValue &value);
};

} // namespace brivane
