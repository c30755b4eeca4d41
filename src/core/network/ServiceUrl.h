#pragma once

#include "core/network/NetworkError.h"

#include <QString>
#include <QUrl>

#include <expected>

namespace brivane {

// Where credentials may be sent: https origins only, plain http solely for loopback hosts
// (127.0.0.0/8, ::1, "localhost"), which is where tests run their fake peers.
class ServiceUrl
{
public:
    [[nodiscard]] static bool isAllowed(const QUrl &url);

    // A configured base URL ("https://host" or "https://host/prefix", a trailing "/" allowed)
    // followed by `path` ("/api/…"). Fails when the result is not an allowed URL.
    [[nodiscard]] static std::expected<QUrl, NetworkError> endpoint(const QString &base, const QString &path);
    // The error of a request to an address that is not allowed.
    [[nodiscard]] static NetworkError refusal();
};

} // namespace brivane
