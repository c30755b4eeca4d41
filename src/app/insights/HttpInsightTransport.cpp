#include "app/insights/HttpInsightTransport.h"

#include "core/async/OneShot.h"
#include "core/network/HttpClient.h"
#include "core/network/RedirectHop.h"
#include "core/network/ServiceUrl.h"
#include "core/network/SingleSendBody.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <deque>
#include <memory>
#include <optional>

namespace brivane {

namespace {

// Qt flags 4xx and 5xx replies as errors although they are complete HTTP responses.
bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499)
        || error == QNetworkReply::ProtocolInvalidOperationError;
}

enum class Ending { none, finished, cancelled, timedOut };

bool hasManualRedirects(const QNetworkReply &reply)
{
    const QVariant policy = reply.request().attribute(QNetworkRequest::RedirectPolicyAttribute);
    return policy.isValid() && policy.toInt() == QNetworkRequest::ManualRedirectPolicy;
}

// A 3xx that Qt or the stream follows is not the answer: its headers come and go before the
// final reply's.
bool leadsOn(const QNetworkReply &reply, int status)
{
    return RedirectHop::isRedirect(status) && (!hasManualRedirects(reply) || RedirectHop::isFollowedHere(reply));
}

// The status of the reply once its headers are in.
void takeStatus(const QNetworkReply &reply, int &status, bool &headers)
{
    const QVariant value = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!value.isValid())
        return;
    status = value.toInt();
    headers = true;
}

// What the reply's signals leave for the reading coroutine, and the exchange across its
// hops.
struct ReplyState {
    std::deque<QByteArray> pieces;
    bool headers = false;
    Ending ending = Ending::none;
    std::optional<HttpError> failure;
    int status = 0;
    OneShot<bool> wake;

    QPointer<QNetworkAccessManager> manager;
    // The hop being read: its request and its reply.
    HttpRequest request;
    QPointer<QNetworkReply> reply;
    int hops = 0;
    QDeadlineTimer deadline;
    CancelToken cancel;
    CancelRegistration registration;

    void notify() const { wake.set(true); }
};

// Sets the failure of a finished reply that has no complete HTTP response.
void settle(const QNetworkReply &reply, ReplyState &state)
{
    if (state.failure)
        return;
    const QNetworkReply::NetworkError error = reply.error();
    const bool hasStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (error == QNetworkReply::OperationCanceledError)
        state.failure = HttpError(NetworkError::timedOut()); // Qt's own transfer time-out
    else if (!isHttpLevelError(error) || (error != QNetworkReply::NoError && !hasStatus))
        state.failure = HttpError(HttpClient::transportFailure(reply));
}

void sendHop(const std::shared_ptr<ReplyState> &state);

// The reply of a redirect the stream follows has finished: the next hop goes out, a new
// request with a body of its own, or the exchange fails when the redirect is refused.
// Replies go with their manager, so the manager is still there.
void follow(const std::shared_ptr<ReplyState> &state, QNetworkReply &reply, int status)
{
    auto next = RedirectHop::next(state->request, status, reply.rawHeader("Location"), state->hops);
    reply.deleteLater();
    if (next && *next) {
        state->request = std::move(**next);
        ++state->hops;
        sendHop(state);
        return;
    }
    state->ending = Ending::finished;
    if (next)
        state->failure = HttpError(next->error());
    state->notify();
}

void sendHop(const std::shared_ptr<ReplyState> &state)
{
    QNetworkRequest built = HttpClient::networkRequest(state->request);
    // This session keeps cookies in memory for its life.
    built.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Automatic);
    built.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Automatic);
    QNetworkReply *reply = SingleSendBody::send(*state->manager, built, state->request.method, state->request.body);
    state->reply = reply;

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || leadsOn(*reply, status.toInt()))
            return;
        takeStatus(*reply, state->status, state->headers);
        state->notify();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state] {
        const QByteArray bytes = reply->readAll();
        if (RedirectHop::isFollowedHere(*reply))
            return;
        state->pieces.push_back(bytes);
        state->notify();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (state->ending == Ending::none && reply->error() == QNetworkReply::NoError
            && RedirectHop::isFollowedHere(*reply)) {
            follow(state, *reply, status);
            return;
        }
        if (reply->bytesAvailable() > 0)
            state->pieces.push_back(reply->readAll());
        if (state->ending == Ending::none)
            state->ending = Ending::finished;
        // A 3xx that was not followed after all (a refused one fails in settle()).
        if (!state->headers)
            takeStatus(*reply, state->status, state->headers);
        settle(*reply, *state);
        state->notify();
    });

    const std::weak_ptr<ReplyState> weak = state;
    const auto stop = [weak](Ending why) {
        const auto held = weak.lock();
        if (!held || held->ending != Ending::none)
            return;
        held->ending = why;
        held->failure = why == Ending::cancelled ? HttpError(Cancelled {}) : HttpError(NetworkError::timedOut());
        if (held->reply)
            held->reply->abort();
        held->notify();
    };
    state->registration = state->cancel.onCancel(reply, [stop] { stop(Ending::cancelled); });
    if (!state->deadline.isForever()) {
        // The limit is on the whole exchange: each hop gets what is left of it.
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [stop] { stop(Ending::timedOut); });
        timer->start(static_cast<int>(std::clamp<qint64>(state->deadline.remainingTime(), 0, INT_MAX)));
    }
}

class HttpReplyStream final : public ReplyStream
{
public:
    HttpReplyStream(QNetworkAccessManager &manager, HttpRequest request, CancelToken cancel)
        : m_state(std::make_shared<ReplyState>())
    {
        m_state->manager = &manager;
        m_state->deadline = request.resourceTimeout.count() > 0 ? QDeadlineTimer(request.resourceTimeout)
                                                                : QDeadlineTimer(QDeadlineTimer::Forever);
        m_state->request = std::move(request);
        m_state->cancel = std::move(cancel);
        sendHop(m_state);
    }

    ~HttpReplyStream() override
    {
        m_state->registration.reset();
        QPointer<QNetworkReply> reply = m_state->reply;
        if (!reply)
            return; // went with its manager
        reply->disconnect();
        for (QObject *child : reply->children())
            child->disconnect();
        // The reader may let go of the stream inside one of the reply's own signals: abort
        // and delete on a later turn, never under Qt's feet.
        if (!reply->isFinished())
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        reply->deleteLater();
    }

    QCoro::Task<std::expected<int, HttpError>> status() override
    {
        auto state = m_state;
        while (!state->headers && state->ending == Ending::none) {
            auto wait = rearm(state);
            co_await std::move(wait);
        }
        if (state->failure)
            co_return std::unexpected(*state->failure);
        if (!state->headers && state->ending == Ending::finished)
            co_return 0; // a reply without HTTP status
        co_return state->status;
    }

    QCoro::Task<std::expected<Piece, HttpError>> next() override
    {
        auto state = m_state;
        while (state->pieces.empty() && state->ending == Ending::none) {
            auto wait = rearm(state);
            co_await std::move(wait);
        }
        if (!state->pieces.empty()) {
            Piece piece {std::move(state->pieces.front()), false};
            state->pieces.pop_front();
            co_return piece;
        }
        if (state->failure)
            co_return std::unexpected(*state->failure);
        co_return Piece {{}, true};
    }

private:
    static QCoro::Task<void> rearm(std::shared_ptr<ReplyState> state)
    {
        state->wake = OneShot<bool>();
        OneShot<bool> wake = state->wake;
        co_await wake;
    }

    std::shared_ptr<ReplyState> m_state;
};

// A stream that failed before anything was sent.
class FailedReplyStream final : public ReplyStream
{
public:
    explicit FailedReplyStream(HttpError error)
        : m_error(std::move(error))
    { }

    QCoro::Task<std::expected<int, HttpError>> status() override { co_return std::unexpected(m_error); }
    QCoro::Task<std::expected<Piece, HttpError>> next() override { co_return std::unexpected(m_error); }

private:
    HttpError m_error;
};

} // namespace

HttpInsightTransport::HttpInsightTransport()
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setCache(nullptr);
}

HttpInsightTransport::~HttpInsightTransport()
{
    // The last holder may be a stream released inside one of its reply's own signals (an
    // abort after the coordinator went away): deleting the manager now would delete that
    // reply under Qt's feet.
    m_manager.release()->deleteLater();
}

std::unique_ptr<ReplyStream> HttpInsightTransport::open(HttpRequest request, CancelToken cancel)
{
    if (cancel.isCancelled())
        return std::make_unique<FailedReplyStream>(HttpError(Cancelled {}));
    if (request.carriesCredentials && !ServiceUrl::isAllowed(request.url))
        return std::make_unique<FailedReplyStream>(HttpError(ServiceUrl::refusal()));

    return std::make_unique<HttpReplyStream>(*m_manager, std::move(request), std::move(cancel));
}

} // namespace brivane
