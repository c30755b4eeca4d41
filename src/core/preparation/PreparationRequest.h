#pragma once

#include "core/network/HttpRequest.h"
#include "core/network/HttpResponse.h"
#include "core/network/NetworkError.h"
#include "core/preparation/PreparationError.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

namespace brivane {

// The one form of every request to the preparation endpoint, and what counts as its
// success.
class PreparationRequest
{
public:
    static inline const QString endpointPath = QStringLiteral("/api/preparation");
    static constexpr std::chrono::seconds requestTimeout {60};

    // GET without a body (a state request), POST with one (an action). `target` is the one
    // query parameter ever sent; it is encoded as data, so it cannot add others. Fails
    // when the base URL gives no address a credential may go to.
    [[nodiscard]] static std::expected<HttpRequest, NetworkError> build(const QString &serviceBaseUrl,
        const QString &accessToken, const std::optional<QByteArray> &body, const std::optional<QString> &target);

    // Exactly 200 is success and hands back the body; every other status is the service's
    // failure (its "error" text or the fixed one).
    [[nodiscard]] static std::expected<QByteArray, PreparationError> accept(const HttpResponse &response);
};

} // namespace brivane
