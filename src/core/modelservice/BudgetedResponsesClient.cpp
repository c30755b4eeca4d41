#include "core/modelservice/BudgetedResponsesClient.h"

#include "core/foundation/BuildConfig.h"
#include "core/foundation/Json.h"
#include "core/foundation/Uuid.h"
#include "core/network/HttpClient.h"
#include "core/network/ServiceUrl.h"

#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brivane {

namespace {

constexpr double defaultRetryAfter = 60.0;

// A decimal number as the whole text: no white space around it, an optional sign.
std::optional<double> parseDecimal(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || begin == end)
        return std::nullopt;
    return value;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the HTTP date form.
std::optional<QDateTime> parseHttpDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\d{1,2}) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\d{4}) (\d{2}):(\d{2}):(\d{2}) (GMT|UTC)$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const QDate date(match.captured(4).toInt(), int(months.indexOf(match.captured(3))) + 1, match.captured(2).toInt());
    const QTime time(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(7).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString statusAdvice(int status)
{
    switch (status) {
    case 401:
        return QStringLiteral("Sign in again to reconnect to brivane.");
    case 403:
        return QStringLiteral("This account cannot access the model.");
    case 404:
        return QStringLiteral("Check the model name and access.");
    default:
        return QStringLiteral("Retry or check the model settings.");
    }
}

} // namespace

BudgetedResponsesClient::BudgetedResponsesClient(QObject *parent)
    : BudgetedResponsesClient(Options{.baseUrl = BuildConfig::serviceBaseUrl()}, parent)
{
}

BudgetedResponsesClient::BudgetedResponsesClient(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

double BudgetedResponsesClient::retryDelay() const
{
    return std::max(m_blockedUntil - m_options.clock->nowSeconds(), 0.0);
}

void BudgetedResponsesClient::clearSession()
{
    m_countCache.clear();
    m_calibration.clear();
}

QCoro::Task<std::expected<QJsonObject, ModelRequestError>>
BudgetedResponsesClient::send(QString accessToken, QString path, QByteArray data, double timeoutSeconds,
                              ContextWorkload workload, std::optional<QUuid> groupID, CancelToken cancel)
{
    using Result = std::expected<QJsonObject, ModelRequestError>;
    if (cancel.isCancelled())
        co_return Result(std::unexpect, Cancelled{});
    if (m_blockedUntil > m_options.clock->nowSeconds())
        co_return Result(std::unexpect, ModelServiceFailure::rateLimited(retryDelay()));

    const auto url = ServiceUrl::endpoint(m_options.baseUrl, QString::fromLatin1(endpointPath));
    if (!url)
        co_return Result(std::unexpect, url.error());
    const auto payload = parseJson(data);
    if (!payload)
        co_return Result(std::unexpect, payload.error());
    const auto envelope = encodeJson(QJsonObject{
        {QStringLiteral("workload"), rawValue(workload)},
        {QStringLiteral("countOnly"), !path.isEmpty()},
        {QStringLiteral("payload"), *payload},
    });
    if (!envelope)
        co_return Result(std::unexpect, envelope.error());

    HttpRequest request;
    request.url = *url;
    request.method = "POST";
    request.header("Authorization", "Bearer " + accessToken.toUtf8());
    request.header("Content-Type", "application/json");
    request.body = *envelope;
    const auto timeout = durationFromSeconds(timeoutSeconds);
    request.transferTimeout = timeout > SteadyClock::Duration::zero()
        ? std::max(std::chrono::duration_cast<std::chrono::milliseconds>(timeout), std::chrono::milliseconds(1))
        : std::chrono::milliseconds(defaultRequestTimeout);
    request.resourceTimeout = m_options.resourceTimeout;

    const QUuid requestID = newUuid();
    const auto clock = m_options.clock;
    const double started = clock->nowSeconds();
    const auto trace = onTrace;
    const auto traceEvent = [&](ModelTraceEvent::Phase phase, const QString &text, std::optional<qint64> status) {
        if (!trace)
            return;
        trace(ModelTraceEvent{
            .id = requestID,
            .groupID = groupID,
            .workload = workload,
            .path = path,
            .phase = phase,
            .body = ModelTraceEvent::redact(text, accessToken),
            .statusCode = status,
            .elapsed = clock->nowSeconds() - started,
        });
    };
    // The trace texts re-read and re-encode the bodies: only worth it for a listener.
    if (trace)
        traceEvent(ModelTraceEvent::Phase::request, traceBody(data), std::nullopt);

    QPointer<BudgetedResponsesClient> self(this);
    auto reply = co_await HttpClient::send(std::move(request), cancel);
    // The callbacks and the block belong to the client: without it, nothing more happens.
    if (!self)
        co_return Result(std::unexpect, Cancelled{});
    if (!reply) {
        const ModelRequestError error(reply.error());
        traceEvent(ModelTraceEvent::Phase::failure, error.description(), std::nullopt);
        co_return Result(std::unexpect, error);
    }
    const HttpResponse &response = *reply;
    if (trace)
        traceEvent(ModelTraceEvent::Phase::response, QString::fromUtf8(response.body),
            response.statusCode != 0 ? std::optional<qint64>(response.statusCode) : std::nullopt);

    if (cancel.isCancelled())
        co_return Result(std::unexpect, Cancelled{});
    if (response.statusCode == 0)
        co_return Result(std::unexpect, ContextFailure::service(QStringLiteral("No response from the model service.")));
    if (response.statusCode == 429) {
        const auto header = response.header("Retry-After");
        const double delay = rateLimitDelay(header ? std::optional<QString>(QString::fromLatin1(*header)) : std::nullopt,
                                            m_options.wallClock->now());
        m_blockedUntil = std::max(m_blockedUntil, clock->nowSeconds() + delay);
        co_return Result(std::unexpect, ModelServiceFailure::rateLimited(retryDelay()));
    }
    if (!response.isSuccess()) {
        co_return Result(std::unexpect,
                         ContextFailure::service(QStringLiteral("Model request failed (HTTP %1). %2")
                                                     .arg(response.statusCode)
                                                     .arg(statusAdvice(response.statusCode))));
    }
    const auto body = parseJson(response.body);
    if (!body)
        co_return Result(std::unexpect, body.error());
    if (!body->isObject())
        co_return Result(std::unexpect, ContextFailure::service(QStringLiteral("Invalid model service response.")));
    co_return body->toObject();
}

double BudgetedResponsesClient::rateLimitDelay(const std::optional<QString> &header, const QDateTime &now)
{
    double delay = defaultRetryAfter;
    if (header) {
        if (const auto seconds = parseDecimal(*header); seconds && std::isfinite(*seconds)) {
            delay = std::max(*seconds, 1.0);
        } else if (const auto date = parseHttpDate(*header)) {
            delay = std::max(double(now.msecsTo(*date)) / 1000.0, 1.0);
        }
    }
    return std::min(delay, ModelServiceFailure::maxRetryAfter);
}

QString BudgetedResponsesClient::traceBody(const QByteArray &data)
{
    const auto parsed = parseJson(data);
    if (!parsed || !parsed->isObject())
        return QString::fromUtf8(data);
    QJsonObject root = parsed->toObject();
    const QJsonValue input = root.value(QStringLiteral("input"));
    if (!input.isArray())
        return QString::fromUtf8(data);
    QJsonArray items = input.toArray();
    for (const QJsonValue &item : std::as_const(items)) {
        if (!item.isObject())
            return QString::fromUtf8(data);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        const QJsonValue content = item.value(QStringLiteral("content"));
        if (!content.isArray())
            continue;
        QJsonArray parts = content.toArray();
        bool allObjects = true;
        for (const QJsonValue &part : std::as_const(parts))
            allObjects = allObjects && part.isObject();
        if (!allObjects)
            continue;
        for (qsizetype j = 0; j < parts.size(); ++j) {
            QJsonObject part = parts.at(j).toObject();
            if (part.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("input_image"))) {
                part.insert(QStringLiteral("image_url"), QStringLiteral("[Image bytes omitted from Debug]"));
                parts.replace(j, part);
            }
        }
        item.insert(QStringLiteral("content"), parts);
        items.replace(i, item);
    }
    root.insert(QStringLiteral("input"), items);
    const auto text = encodeJson(root);
    if (!text)
        return QStringLiteral("Image request metadata unavailable");
    return QString::fromUtf8(*text);
}

} // namespace brivane
