/*
 * Decides which addresses may receive requests and builds endpoint URLs: endpoint joins base and
 * path, isAllowed gates the result, and refusal is the error reported on failure.
 */
#include "core/network/ServiceUrl.h"

#include <QHostAddress>

namespace brivane {

bool ServiceUrl::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    if (url.scheme() != QStringLiteral("http"))
        return false;
    if (url.host() == QStringLiteral("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

std::expected<QUrl, NetworkError> ServiceUrl::endpoint(const QString &base, const QString &path)
{
    QString text = base.trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    const QUrl url(text + path, QUrl::StrictMode);
    if (!isAllowed(url))
        return std::unexpected(refusal());
    return url;
}

NetworkError ServiceUrl::refusal()
{
    return NetworkError{QNetworkReply::ProtocolUnknownError, QStringLiteral("The service address must use HTTPS.")};
}

} // namespace brivane
