#pragma once

#include "core/network/HttpRequest.h"
#include "core/network/NetworkError.h"

#include <QByteArray>

class QNetworkReply;

#include <expected>
#include <optional>

namespace brivane {

// Redirects of requests that are not idempotent are followed by our own code, one hop at a
// time, each hop a new request with a body of its own. Following one itself, Qt rewinds
// the body the first hop was sent with, and when the reply overtakes the sending the first
// connection sends the whole request again: the peer receives it twice. The hops keep the
// rules Qt applies to the redirects it follows.
class RedirectHop
{
public:
    // As many as Qt follows by itself.
    static constexpr int maxRedirects = 50;

    // Whether a request with this method has its redirects followed hop by hop here rather
    // than by Qt (HttpClient::networkRequest then asks Qt not to follow them).
    [[nodiscard]] static bool isFollowedHere(const QByteArray &method);
    [[nodiscard]] static bool isRedirect(int status);
    // Whether `reply` is a redirect that our code follows (its request's redirects are
    // followed here, and it names a place to go): its body is not the answer.
    [[nodiscard]] static bool isFollowedHere(const QNetworkReply &reply);

    // The request the redirect answering `sent` leads to, after `hops` redirects already
    // followed: 307 and 308 keep the method and the body, the others become a GET without
    // body; credentials stay within their origin and nothing goes from https to http.
    // Nothing when `location` is empty (the response is then the answer); an error when the
    // hop is refused.
    [[nodiscard]] static std::optional<std::expected<HttpRequest, NetworkError>> next(
        const HttpRequest &sent, int status, const QByteArray &location, int hops);
};

} // namespace brivane
