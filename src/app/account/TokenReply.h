#pragma once

#include "app/account/CloudCredential.h"
#include "core/foundation/Json.h"

#include <QString>

#include <optional>

namespace brivane {

// The reply of the backend's token endpoint. "expires_in" is required even when
// "expires_at" is given.
struct TokenReply {
    QString access_token;
    QString refresh_token;
    double expires_in = 0;
    std::optional<double> expires_at;
    CloudUser user;

    // The credential of this reply: its own expiry, else `nowSeconds` + expires_in.
    [[nodiscard]] CloudCredential credential(double nowSeconds) const;

    [[nodiscard]] static JsonResult<TokenReply> fromJson(const QJsonValue &value);
};

} // namespace brivane
