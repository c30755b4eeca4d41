#pragma once

#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/foundation/AnyError.h"
#include "core/network/HttpRequest.h"
#include "core/network/HttpResponse.h"
#include "core/network/NetworkError.h"

#include <QCoroTask>

#include <expected>

#include <QNetworkRequest>

namespace brivane {

using HttpError = AnyError<Cancelled, NetworkError>;

// Sends requests through the process-wide manager (NetworkAccess).
class HttpClient
{
public:
    // Sends one request and waits for the whole response. Any response with a status is
    // returned as it is: Qt's error flag for 4xx/5xx is not looked at. A request without a
    // response (no connection, dropped mid-body, time-out, refused redirect) gives a
    // NetworkError with Qt's message; either time-out gives NetworkError::timedOut().
    // Cancelling the token aborts the reply and gives Cancelled; a token cancelled before
    // the call sends nothing. A request that carries credentials goes only to an address
    // ServiceUrl allows (https, or http on loopback).
    [[nodiscard]] static QCoro::Task<std::expected<HttpResponse, HttpError>> send(HttpRequest request,
                                                                                 CancelToken cancel);

    // The request as Qt sends it: headers, idle time-out, a redirect policy that keeps
    // credentials on their origin, no disk cache and no cookies. Send it with
    // SingleSendBody::send, so a request that is not idempotent is never sent twice; Qt
    // follows no redirect of such a request, the sender follows them with RedirectHop.
    [[nodiscard]] static QNetworkRequest networkRequest(const HttpRequest &request);
    // The failure of a finished reply that has no complete HTTP response.
    [[nodiscard]] static NetworkError transportFailure(const QNetworkReply &reply);
};

} // namespace brivane
