/*
 * Builds every request to the preparation endpoint and judges its reply. build resolves the
 * endpoint from the base URL, adds the optional target query, attaches the bearer token and
 * timeout, and picks GET or POST by whether a body is given. accept passes the body through on
 * status 200 and turns any other status into a PreparationError.
 */
#include "core/preparation/PreparationRequest.h"

#include "core/network/QueryString.h"
#include "core/network/ServiceUrl.h"

namespace brivane {

std::expected<HttpRequest, NetworkError> PreparationRequest::build(const QString &serviceBaseUrl,
    const QString &accessToken, const std::optional<QByteArray> &body, const std::optional<QString> &target)
{
    auto url = ServiceUrl::endpoint(serviceBaseUrl, endpointPath);
    if (!url)
        return std::unexpected(url.error());
    // The query string is added only when a target is given.
    if (target)
        QueryString::apply(*url, {{QStringLiteral("target"), *target}});

    HttpRequest request;
    request.url = *url;
    request.transferTimeout = requestTimeout;
    // Every request carries the access token as a bearer credential.
    request.header("Authorization", "Bearer " + accessToken.toUtf8());
    if (body) {
        // The presence of a body alone decides the method, so an empty body array still makes a
        // POST.
        request.method = "POST";
        request.header("Content-Type", "application/json");
        request.body = *body;
    } else {
        request.method = "GET";
    }
    return request;
}

std::expected<QByteArray, PreparationError> PreparationRequest::accept(const HttpResponse &response)
{
    // Only exactly 200 succeeds. Any other status, including 204, is parsed as an error body.
    if (response.statusCode == 200)
        return response.body;
    return std::unexpected(PreparationError::fromBody(response.body));
}

} // namespace brivane
