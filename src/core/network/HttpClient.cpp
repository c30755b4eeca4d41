#include "core/network/HttpClient.h"

#include "core/async/OneShot.h"
#include "core/network/NetworkAccess.h"
#include "core/network/RedirectHop.h"
#include "core/network/ServiceUrl.h"
#include "core/network/SingleSendBody.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>

namespace brivane {

namespace {

enum class Ending { finished, cancelled, timedOut };

// The coroutine may end inside one of the reply's own signals: delete it later. The reply's
// own connections stay: through them its abort and its destructor tell the worker in Qt's
// network thread to drop the request; without them that worker, its connection and its
// socket stay alive until the process ends. Our handlers go with the exchange's context.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};

// Qt flags 4xx and 5xx replies as errors although they are complete HTTP responses; only
// failures below HTTP (connection, proxy, protocol) mean there is no response. A 400 reply
// comes as ProtocolInvalidOperationError.
bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499)
        || error == QNetworkReply::ProtocolInvalidOperationError;
}

// One request and its whole response, with no redirect followed by this code; the
// resource time-out runs to `deadline`.
QCoro::Task<std::expected<HttpResponse, HttpError>> exchange(
    HttpRequest request, CancelToken cancel, QDeadlineTimer deadline)
{
    const QNetworkRequest built = HttpClient::networkRequest(request);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        SingleSendBody::send(*NetworkAccess::manager(), built, request.method, request.body));

    // What ended the exchange; finished is the one signal that resumes us, also after an
    // abort, so the coroutine is never resumed inside one of our own handlers' bookkeeping.
    auto cause = std::make_shared<Ending>(Ending::finished);
    OneShot<Ending> ending;
    QNetworkReply *raw = reply.get();
    // The context of our handlers: destroyed before the reply is let go (it is declared
    // after it), so no handler outlives the exchange, even when the exchange ends inside a
    // signal of the reply.
    QObject context;
    QObject::connect(raw, &QNetworkReply::finished, &context, [ending, cause] { ending.set(*cause); });
    if (request.onBodyData) {
        QObject::connect(raw, &QNetworkReply::readyRead, &context, [raw, sink = request.onBodyData] {
            if (RedirectHop::isFollowedHere(*raw))
                raw->readAll();
            else
                sink(raw->readAll());
        });
    }
    const auto stop = [ending, cause, raw](Ending why) {
        *cause = why;
        raw->abort();
        ending.set(why); // in case abort() had nothing left to finish
    };
    auto registration = cancel.onCancel(&context, [stop] { stop(Ending::cancelled); });
    if (!deadline.isForever()) {
        // A child of the reply: it goes when the reply goes, never inside its own signal.
        auto *resourceTimer = new QTimer(raw);
        resourceTimer->setSingleShot(true);
        QObject::connect(resourceTimer, &QTimer::timeout, &context, [stop] { stop(Ending::timedOut); });
        resourceTimer->start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
    }
    if (raw->isFinished())
        ending.set(Ending::finished);

    const Ending how = co_await ending;
    registration.reset();

    if (how == Ending::cancelled || cancel.isCancelled())
        co_return std::unexpected(HttpError(Cancelled{}));
    if (how == Ending::timedOut)
        co_return std::unexpected(HttpError(NetworkError::timedOut()));

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A transfer time-out aborts the reply from inside Qt: an operation "cancelled" that
    // nobody cancelled.
    if (error == QNetworkReply::OperationCanceledError)
        co_return std::unexpected(HttpError(NetworkError::timedOut()));
    if (!isHttpLevelError(error) || (error != QNetworkReply::NoError && !status.isValid()))
        co_return std::unexpected(HttpError(HttpClient::transportFailure(*reply)));

    HttpResponse response;
    response.statusCode = status.isValid() ? status.toInt() : 0;
    response.headers = reply->rawHeaderPairs();
    if (request.onBodyData) {
        if (reply->bytesAvailable() > 0)
            request.onBodyData(reply->readAll());
    } else {
        response.body = reply->readAll();
    }
    co_return response;
}

} // namespace

QCoro::Task<std::expected<HttpResponse, HttpError>> HttpClient::send(HttpRequest request, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return std::unexpected(HttpError(Cancelled {}));
    if (request.carriesCredentials && !ServiceUrl::isAllowed(request.url))
        co_return std::unexpected(HttpError(ServiceUrl::refusal()));

    const QDeadlineTimer deadline = request.resourceTimeout.count() > 0 ? QDeadlineTimer(request.resourceTimeout)
                                                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    // A request that is not idempotent follows its redirects here (RedirectHop).
    for (int hops = 0;; ++hops) {
        const bool followsItself = RedirectHop::isFollowedHere(request.method);
        auto response = co_await exchange(request, cancel, deadline);
        if (!response || !followsItself || !RedirectHop::isRedirect(response->statusCode))
            co_return response;
        auto next = RedirectHop::next(
            request, response->statusCode, response->header("Location").value_or(QByteArray()), hops);
        if (!next)
            co_return response;
        if (!*next)
            co_return std::unexpected(HttpError(next->error()));
        request = std::move(**next);
    }
}

NetworkError HttpClient::transportFailure(const QNetworkReply &reply)
{
    // Qt's own text for this case is a bare "Unknown error"; what happened is a dropped
    // connection, reported as Qt reports one for a request it may send again.
    if (reply.error() == QNetworkReply::ContentReSendError && SingleSendBody::refusedResend(reply))
        return NetworkError {QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed")};
    return NetworkError {reply.error(), reply.errorString()};
}

QNetworkRequest HttpClient::networkRequest(const HttpRequest &request)
{
    QNetworkRequest built(request.url);
    for (const auto &[name, value] : request.headers)
        built.setRawHeader(name, value);
    if (request.transferTimeout.count() > 0)
        built.setTransferTimeout(static_cast<int>(std::min<qint64>(request.transferTimeout.count(), INT_MAX)));
    if (RedirectHop::isFollowedHere(request.method))
        built.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    else
        built.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
            request.carriesCredentials ? QNetworkRequest::SameOriginRedirectPolicy
                                       : QNetworkRequest::NoLessSafeRedirectPolicy);
    built.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    built.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    built.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    built.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return built;
}

} // namespace brivane
