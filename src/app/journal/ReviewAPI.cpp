/*
 * Client for the review service. Every call goes through request, which builds the URL from the
 * base and endpointPath, adds bearer and JSON headers and the timeout, and sends it with
 * HttpClient. A non-success reply becomes the ReviewRequestError decoded from its body, or else a
 * rejected CloudError carrying the status code. list, manifest and evidence each send a GET and
 * decode the body. upload sends a PUT for each event chunk in order and then POSTs the manifest,
 * while action sends a PATCH with one action value. Any failure, whether in the URL, transport,
 * encoding or decoding, returns at once as a ReviewAPIError.
 */
#include "app/journal/ReviewAPI.h"

#include "core/network/HttpClient.h"
#include "core/network/ServiceUrl.h"

namespace brivane {

namespace {

// Parses a reply body and decodes it; either failure is the JsonError.
template <class Decode>
auto decodeReply(const QByteArray &body, Decode &&decode)
    -> std::expected<typename std::invoke_result_t<Decode, const QJsonValue &>::value_type, ReviewAPIError>
{
    // Parsing and then decoding; whichever step fails first supplies the error.
    auto value = parseJson(body);
    if (!value)
        return std::unexpected(ReviewAPIError(value.error()));
    auto result = std::invoke(decode, *value);
    if (!result)
        return std::unexpected(ReviewAPIError(result.error()));
    return std::move(*result);
}

} // namespace

ReviewAPI::ReviewAPI(QString serviceBaseUrl)
    : m_baseUrl(std::move(serviceBaseUrl))
{ }

QString ReviewAPI::path(const QUuid &id)
{
    // A review's path is a slash followed by its id in upper case.
    return u'/' + uuidUpper(id);
}

QCoro::Task<std::expected<HttpResponse, ReviewAPIError>> ReviewAPI::request(
    QString path, QString token, QByteArray method, std::optional<QByteArray> body, CancelToken cancel) const
{
    auto url = ServiceUrl::endpoint(m_baseUrl, endpointPath + path);
    if (!url)
        co_return std::unexpected(ReviewAPIError(url.error()));

    HttpRequest request;
    request.url = *url;
    request.method = std::move(method);
    request.header("Authorization", "Bearer " + token.toUtf8());
    request.header("Content-Type", "application/json");
    if (body)
        request.body = std::move(*body);
    // The transfer timeout applies to every review request alike.
    request.transferTimeout = requestTimeout;

    auto response = co_await HttpClient::send(std::move(request), std::move(cancel));
    if (!response)
        co_return std::unexpected(ReviewAPIError(response.error()));
    if (response->isSuccess())
        co_return std::move(*response);

    // A failure body that decodes as a ReviewRequestError is returned as that error. One that does
    // not decode falls back to a rejection carrying only the status code.
    if (auto failure = decodeReply(response->body, &ReviewRequestError::fromJson))
        co_return std::unexpected(ReviewAPIError(std::move(*failure)));
    co_return std::unexpected(ReviewAPIError(CloudError::rejected(response->statusCode)));
}

QCoro::Task<std::expected<QList<ReviewState>, ReviewAPIError>> ReviewAPI::list(QString token, CancelToken cancel) const
{
    auto body = co_await request(QString(), std::move(token), "GET", std::nullopt, std::move(cancel));
    if (!body)
        co_return std::unexpected(body.error());
    co_return decodeReply(body->body, [](const QJsonValue &value) -> JsonResult<QList<ReviewState>> {
        // The reply must be an array. The first element that fails to decode fails the whole list,
        // with its index in the message, as in "$[2]: ...".
        if (!value.isArray())
            return std::unexpected(JsonError {QStringLiteral("$: expected an array of review states")});
        QList<ReviewState> states;
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            auto state = ReviewState::fromJson(array.at(i));
            if (!state)
                return std::unexpected(JsonError {QStringLiteral("$[%1]: %2").arg(i).arg(state.error().message)});
            states.append(std::move(*state));
        }
        return states;
    });
}

QCoro::Task<std::expected<std::optional<ReviewManifest>, ReviewAPIError>> ReviewAPI::manifest(
    QUuid id, QString token, CancelToken cancel) const
{
    auto body = co_await request(path(id), std::move(token), "GET", std::nullopt, std::move(cancel));
    if (!body)
        co_return std::unexpected(body.error());
    co_return decodeReply(body->body, [](const QJsonValue &value) -> JsonResult<std::optional<ReviewManifest>> {
        // A null body means the review has no manifest. Otherwise the optional "manifest" field is
        // read from an object.
        if (value.isNull())
            return std::nullopt;
        JsonReader r(value, QStringLiteral("Metadata"));
        auto manifest = r.optValue(QStringLiteral("manifest"), &ReviewManifest::fromJson);
        return r.finish(std::move(manifest));
    });
}

QCoro::Task<std::expected<QList<ReviewEvent>, ReviewAPIError>> ReviewAPI::evidence(
    QUuid id, qint64 chunk, QString token, CancelToken cancel) const
{
    auto body = co_await request(path(id) + QStringLiteral("?chunk=") + QString::number(chunk), std::move(token), "GET",
        std::nullopt, std::move(cancel));
    if (!body)
        co_return std::unexpected(body.error());
    co_return decodeReply(body->body, [](const QJsonValue &value) -> JsonResult<QList<ReviewEvent>> {
        // A null body yields an empty event list for that chunk rather than an error.
        if (value.isNull())
            return QList<ReviewEvent>();
        JsonReader r(value, QStringLiteral("Row"));
        auto payload = r.list(QStringLiteral("payload"), &ReviewEvent::fromJson);
        return r.finish(std::move(payload));
    });
}

QCoro::Task<std::expected<void, ReviewAPIError>> ReviewAPI::upload(
    SessionJournal::Pending journal, QString token, CancelToken cancel) const
{
    const QString reviewPath = path(journal.record.id);
    const QList<QList<ReviewEvent>> chunks = SessionJournal::chunked(journal.events);
    for (qsizetype number = 0; number < chunks.size(); ++number) {
        // Cancellation is checked before each chunk, so an upload stops between chunks. Chunks are
        // numbered from 0 in their bodies.
        if (cancel.isCancelled())
            co_return std::unexpected(ReviewAPIError(Cancelled {}));
        auto encoded = encodeJson(QJsonObject {
            {QStringLiteral("chunk"), number},
            {QStringLiteral("events"), json::fromList(chunks.at(number), &ReviewEvent::toJson)},
        });
        if (!encoded)
            co_return std::unexpected(ReviewAPIError(encoded.error()));
        // The token and token of cancellation are copied for each chunk because later chunks and
        // the manifest still need them.
        auto sent = co_await request(reviewPath, token, "PUT", std::move(*encoded), cancel);
        if (!sent)
            co_return std::unexpected(sent.error());
    }
    // The manifest is posted only after every chunk has succeeded. A failed chunk returns at once,
    // so no manifest is sent.
    auto manifest = encodeJson(journal.manifest.toJson());
    if (!manifest)
        co_return std::unexpected(ReviewAPIError(manifest.error()));
    auto posted = co_await request(reviewPath, std::move(token), "POST", std::move(*manifest), std::move(cancel));
    if (!posted)
        co_return std::unexpected(posted.error());
    co_return {};
}

QCoro::Task<std::expected<void, ReviewAPIError>> ReviewAPI::action(
    QString value, QUuid id, QString token, CancelToken cancel) const
{
    auto body = encodeJson(QJsonObject {{QStringLiteral("action"), value}});
    if (!body)
        co_return std::unexpected(ReviewAPIError(body.error()));
    auto sent = co_await request(path(id), std::move(token), "PATCH", std::move(*body), std::move(cancel));
    if (!sent)
        co_return std::unexpected(sent.error());
    co_return {};
}

} // namespace brivane
