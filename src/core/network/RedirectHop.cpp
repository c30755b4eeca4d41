/*
 * Decides which redirects the sender follows itself, and builds the request for the next hop.
 * Non-idempotent methods are followed here, because their requests carry the manual redirect
 * policy. next refuses too many hops, targets that are not HTTP, downgrades from https and, for
 * requests that carry credentials, any change of origin.
 */
#include "core/network/RedirectHop.h"

#include "core/network/SingleSendBody.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>
#include <QString>
#include <QUrl>

#include <tuple>

namespace brivane {

bool RedirectHop::isFollowedHere(const QByteArray &method)
{
    return !SingleSendBody::isIdempotent(method);
}

bool RedirectHop::isRedirect(int status)
{
    // 300 and 304 are not treated as redirects.
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

bool RedirectHop::isFollowedHere(const QNetworkReply &reply)
{
    const QVariant policy = reply.request().attribute(QNetworkRequest::RedirectPolicyAttribute);
    // True only for a reply whose request used the manual policy, with a redirect status and a
    // Location header. HttpClient then discards that body instead of passing it to the sink.
    return policy.isValid() && policy.toInt() == QNetworkRequest::ManualRedirectPolicy
        && isRedirect(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
        && !reply.rawHeader("Location").isEmpty();
}

std::optional<std::expected<HttpRequest, NetworkError>> RedirectHop::next(
    const HttpRequest &sent, int status, const QByteArray &location, int hops)
{
    // No hop: the caller returns the redirect response as it is.
    if (location.isEmpty())
        return std::nullopt;
    // hops counts the redirects already taken, so at most maxRedirects are followed.
    if (hops >= maxRedirects)
        return std::unexpected(
            NetworkError {QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects")});
    const QUrl target = sent.url.resolved(QUrl::fromEncoded(location));
    if (!target.isValid() || (target.scheme() != u"https" && target.scheme() != u"http"))
        return std::unexpected(
            NetworkError {QNetworkReply::ProtocolUnknownError, QStringLiteral("Unsupported redirect")});
    const auto origin = [](const QUrl &url) {
        return std::tuple(url.scheme(), url.host(), url.port(url.scheme() == u"https" ? 443 : 80));
    };
    const bool downgrade = sent.url.scheme() == u"https" && target.scheme() == u"http";
    const bool otherOrigin = origin(target) != origin(sent.url);
    // A request without credentials may change origin, but it may never move from https to http.
    if (downgrade || (sent.carriesCredentials && otherOrigin))
        return std::unexpected(
            NetworkError {QNetworkReply::InsecureRedirectError, QStringLiteral("Insecure redirect")});

    HttpRequest next = sent;
    next.url = target;
    // 301, 302, 303 and 305 become a bodiless GET without body headers; 307 and 308 keep the
    // method, body and all headers.
    if (status != 307 && status != 308) {
        next.method = "GET";
        next.body.clear();
        next.headers.removeIf([](const auto &header) {
            const QByteArray name = header.first.toLower();
            return name == "content-type" || name == "content-length" || name == "content-encoding";
        });
    }
    return next;
}

} // namespace brivane
