#pragma once

#include "core/foundation/Json.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// The signed-in user as the backend's authentication service names it.
struct CloudUser {
    QUuid id;
    std::optional<QString> email;

    bool operator==(const CloudUser &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<CloudUser> fromJson(const QJsonValue &value);
};

// The signed-in session: kept by the account, stored as JSON in the credential store,
// its access token carried by every cloud call.
struct CloudCredential {
    QString access_token;
    QString refresh_token;
    double expires_at = 0; // seconds since 1970-01-01 UTC
    CloudUser user;

    bool operator==(const CloudCredential &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<CloudCredential> fromJson(const QJsonValue &value);
};

} // namespace brivane
