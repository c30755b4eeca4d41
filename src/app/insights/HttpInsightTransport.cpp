#include "app/insights/HttpInsightTransport.h"

#include "core/async/OneShot.h"
#include "core/network/HttpClient.h"
#include "core/network/ServiceUrl.h"
#include "core/network/SingleSendBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <climits>
#include <deque>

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

// A 3xx that Qt follows is not the answer: its headers come and go before the final reply's.
bool isFollowedRedirect(const QNetworkReply &reply, int status)
{
    const QVariant policy = reply.request().attribute(QNetworkRequest::RedirectPolicyAttribute);
    if (policy.isValid() && policy.toInt() == QNetworkRequest::ManualRedirectPolicy)
        return false;
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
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

// What the reply's signals leave for the reading coroutine.
struct ReplyState {
    std::deque<QByteArray> pieces;
    bool headers = false;
    Ending ending = Ending::none;
    std::optional<HttpError> failure;
    int status = 0;
    OneShot<bool> wake;

    void notify() const { wake.set(true); }
};

class HttpReplyStream final : public ReplyStream
{
public:
    HttpReplyStream(QNetworkReply *reply, const HttpRequest &request, CancelToken cancel)
        : m_reply(reply)
        , m_state(std::make_shared<ReplyState>())
        , m_cancel(std::move(cancel))
    {
        auto state = m_state;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || isFollowedRedirect(*reply, status.toInt()))
                return;
            takeStatus(*reply, state->status, state->headers);
            state->notify();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state] {
            state->pieces.push_back(reply->readAll());
            state->notify();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state] {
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
        const auto stop = [reply, state](Ending why) {
            if (state->ending != Ending::none)
                return;
            state->ending = why;
            state->failure = why == Ending::cancelled ? HttpError(Cancelled {}) : HttpError(NetworkError::timedOut());
            reply->abort();
            state->notify();
        };
        m_registration = m_cancel.onCancel(reply, [stop] { stop(Ending::cancelled); });
        if (request.resourceTimeout.count() > 0) {
            auto *timer = new QTimer(reply);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, reply, [stop] { stop(Ending::timedOut); });
            timer->start(static_cast<int>(std::min<qint64>(request.resourceTimeout.count(), INT_MAX)));
        }
    }

    ~HttpReplyStream() override
    {
        m_registration.reset();
        if (!m_reply)
            return; // went with its manager
        m_reply->disconnect();
        for (QObject *child : m_reply->children())
            child->disconnect();
        // The reader may let go of the stream inside one of the reply's own signals: abort
        // and delete on a later turn, never under Qt's feet.
        if (!m_reply->isFinished())
            QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        m_reply->deleteLater();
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
    // Sets the failure of a finished reply that has no complete HTTP response.
    static void settle(QNetworkReply &reply, ReplyState &state)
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

    static QCoro::Task<void> rearm(std::shared_ptr<ReplyState> state)
    {
        state->wake = OneShot<bool>();
        OneShot<bool> wake = state->wake;
        co_await wake;
    }

    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<ReplyState> m_state;
    CancelToken m_cancel;
    CancelRegistration m_registration;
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

    QNetworkRequest built = HttpClient::networkRequest(request);
    // This session keeps cookies in memory for its life.
    built.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Automatic);
    built.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Automatic);
    QNetworkReply *reply = SingleSendBody::send(*m_manager, built, request.method, request.body);
    return std::make_unique<HttpReplyStream>(reply, request, std::move(cancel));
}

} // namespace brivane
