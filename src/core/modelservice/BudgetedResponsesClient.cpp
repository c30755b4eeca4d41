/*
 * Turns a BudgetedRequest into one model call and guards every call with a shared rate-limit
 * block. requestOutput loops over context selections built on a worker, asks count for an exact
 * token figure when a selection wants one, and checks the budget. It posts the first selection
 * that fits, then learn records usage and a per-model calibration. send and post both refuse while
 * m_blockedUntil lies ahead; replyObject moves that block forward when a 429 arrives, using
 * rateLimitDelay. Every await is followed by a QPointer check, so a client destroyed mid-call ends
 * the call as Cancelled.
 */
#include "core/modelservice/BudgetedResponsesClient.h"

#include "core/async/AsyncDeadline.h"
#include "core/async/AwaitNamed.h"
#include "core/async/PromptWorkers.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/Json.h"
#include "core/foundation/Uuid.h"
#include "core/modelservice/BudgetedSelection.h"
#include "core/modelservice/ContextTokens.h"
#include "core/modelservice/ModelChoice.h"
#include "core/modelservice/RequestBudget.h"
#include "core/network/HttpClient.h"
#include "core/network/ServiceUrl.h"

#include <QCoroFuture>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brivane {

namespace {

// Used when a 429 carries no Retry-After, or one that neither parseDecimal nor parseHttpDate
// accepts; rateLimitDelay still caps it at maxRetryAfter.
constexpr double defaultRetryAfter = 60.0;

// A decimal number as the whole text: no white space around it, an optional sign.
std::optional<double> parseDecimal(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // std::from_chars accepts a leading '-' but not '+', so the plus sign is stepped over by hand.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // stop != end rejects trailing text, so "3s" or "3 " give nothing. begin == end rejects a lone
    // "+". "inf" and "nan" do parse here; rateLimitDelay drops them with isfinite.
    if (error != std::errc() || stop != end || begin == end)
        return std::nullopt;
    return value;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the HTTP date form.
std::optional<QDateTime> parseHttpDate(const QString &text)
{
    // Compiled once. Group 2 is the day, 3 the month name, 4 the year and 5 to 7 the time. Only
    // the weekday's form is matched.
    static const QRegularExpression form(QStringLiteral(
        R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\d{1,2}) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\d{4}) (\d{2}):(\d{2}):(\d{2}) (GMT|UTC)$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // The regex admits just the twelve names, so indexOf yields 0 to 11 and +1 gives the month.
    // "06 Nov 1994" becomes QDate(1994, 11, 6).
    const QDate date(match.captured(4).toInt(), int(months.indexOf(match.captured(3))) + 1, match.captured(2).toInt());
    const QTime time(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(7).toInt());
    // The regex lets through values such as day 31 in February or hour 99; QDate and QTime reject
    // them here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// The hint appended to the failure text of any non-2xx status other than 429.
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

// When the count cache already holds this many entries, it is emptied whole before the next
// insert, so it never exceeds 24.
constexpr qsizetype countCacheCapacity = 24;
// The path given to post for count calls. Inside post it only labels trace events.
const QString countPath = QStringLiteral("/input_tokens");

std::optional<qint64> integerMember(const QJsonObject &object, const QString &key)
{
    const auto value = json::toInteger(object.value(key));
    return value ? std::optional<qint64>(*value) : std::nullopt;
}

// Gives the count operation a task of post's type to return when the client is already gone at the
// moment AsyncDeadline runs it.
QCoro::Task<std::expected<QJsonObject, ModelRequestError>> cancelledReply()
{
    co_return std::unexpected(ModelRequestError(Cancelled {}));
}

bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // An empty array passes, since all_of over no items is true.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return item.isObject(); });
}

// The reply's output, when the response completed with an array of items.
std::expected<QJsonArray, ModelRequestError> completedOutput(const QJsonObject &reply)
{
    const QJsonValue status = reply.value(QStringLiteral("status"));
    const QJsonValue output = reply.value(QStringLiteral("output"));
    // Any status other than the string "completed" fails, and so does an output with a non-object
    // item. A completed reply with an empty output array passes.
    if (!status.isString() || status.toString() != u"completed" || !isArrayOfObjects(output))
        return std::unexpected(ModelRequestError(
            ContextFailure::service(QStringLiteral("The model response was incomplete. No prompt was appended."))));
    return output.toArray();
}

// The authenticated POST of a call's body, with the call's idle time-out (the default when it
// gives none).
HttpRequest modelRequest(const QUrl &url, const QString &accessToken, QByteArray callBody, double timeoutSeconds,
    std::chrono::milliseconds resourceTimeout)
{
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.header("Authorization", "Bearer " + accessToken.toUtf8());
    request.header("Content-Type", "application/json");
    request.body = std::move(callBody);
    const auto timeout = durationFromSeconds(timeoutSeconds);
    // A positive time-out under 1 ms would be truncated to 0 by duration_cast, so it is raised to
    // 1 ms. A zero or negative time-out falls back to defaultRequestTimeout, 35 s.
    request.transferTimeout = timeout > SteadyClock::Duration::zero()
        ? std::max(std::chrono::duration_cast<std::chrono::milliseconds>(timeout), std::chrono::milliseconds(1))
        : std::chrono::milliseconds(BudgetedResponsesClient::defaultRequestTimeout);
    request.resourceTimeout = resourceTimeout;
    return request;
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
    // Clamped at zero: with the block ending at 100 and the clock at 130, this gives 0, not -30.
    return std::max(m_blockedUntil - m_options.clock->nowSeconds(), 0.0);
}

void BudgetedResponsesClient::clearSession()
{
    // m_blockedUntil is left untouched, so a rate limit outlives the session's token knowledge.
    m_countCache.clear();
    m_calibration.clear();
}

QCoro::Task<std::expected<QJsonObject, ModelRequestError>>
BudgetedResponsesClient::send(QString accessToken, QString path, QByteArray data, double timeoutSeconds,
                              ContextWorkload workload, std::optional<QUuid> groupID, CancelToken cancel)
{
    using Result = std::expected<QJsonObject, ModelRequestError>;
    // Checks cancellation and the block before any parsing, so a refused call costs nothing.
    if (cancel.isCancelled())
        co_return Result(std::unexpect, Cancelled {});
    if (m_blockedUntil > m_options.clock->nowSeconds())
        co_return Result(std::unexpect, ModelServiceFailure::rateLimited(retryDelay()));
    // data is spliced raw between the call's head and tail, so text that is not JSON would yield a
    // malformed body; it is refused here instead.
    if (const auto payload = parseJson(data); !payload)
        co_return Result(std::unexpect, payload.error());

    // A non-empty path makes the head a count call; the tail carries the workload.
    const QByteArray body = RequestBudget::callHead(!path.isEmpty()) + data + RequestBudget::callTail(workload);
    // The trace texts re-read and re-encode the bodies: only worth it for a listener.
    const QString requestTrace = onTrace ? ModelTraceEvent::redact(traceBody(data), accessToken) : QString();
    // No CurrentCheck is given, so only the cancel token can stop this call.
    auto posting = post(std::move(accessToken), std::move(path), body, requestTrace, timeoutSeconds, workload, groupID,
        std::move(cancel), {});
    co_return co_await awaitNamed(posting);
}

QCoro::Task<std::expected<QJsonObject, ModelRequestError>> BudgetedResponsesClient::post(QString accessToken,
    QString path, QByteArray callBody, QString requestTrace, double timeoutSeconds, ContextWorkload workload,
    std::optional<QUuid> groupID, CancelToken cancel, CurrentCheck isCurrent)
{
    using Result = std::expected<QJsonObject, ModelRequestError>;
    // Repeated from send because requestOutput and count call post directly; this is also where a
    // stale caller is stopped before any POST.
    if (cancel.isCancelled() || (isCurrent && !isCurrent()))
        co_return Result(std::unexpect, Cancelled{});
    if (m_blockedUntil > m_options.clock->nowSeconds())
        co_return Result(std::unexpect, ModelServiceFailure::rateLimited(retryDelay()));

    // The URL is always the base URL plus endpointPath. path does not change it; whether a call is
    // a count is already written in callBody.
    const auto url = ServiceUrl::endpoint(m_options.baseUrl, QString::fromLatin1(endpointPath));
    if (!url)
        co_return Result(std::unexpect, url.error());

    HttpRequest request
        = modelRequest(*url, accessToken, std::move(callBody), timeoutSeconds, m_options.resourceTimeout);

    // One id ties together the request, response and failure events of this single POST; started
    // is the origin for their elapsed times.
    const QUuid requestID = newUuid();
    const auto clock = m_options.clock;
    const double started = clock->nowSeconds();
    const auto trace = onTrace;
    // `safeText` has the secret masked already.
    const auto traceSafe = [&](ModelTraceEvent::Phase phase, const QString &safeText, std::optional<qint64> status) {
        if (!trace)
            return;
        trace(ModelTraceEvent {
            .id = requestID,
            .groupID = groupID,
            .workload = workload,
            .path = path,
            .phase = phase,
            .body = safeText,
            .statusCode = status,
            .elapsed = clock->nowSeconds() - started,
        });
    };
    // Text from the service or from errors is masked for the token before tracing. Masking is
    // skipped entirely when nobody listens.
    const auto traceEvent = [&](ModelTraceEvent::Phase phase, const QString &text, std::optional<qint64> status) {
        if (trace)
            traceSafe(phase, ModelTraceEvent::redact(text, accessToken), status);
    };
    // The request event goes out before the network call, so a listener sees it even if the send
    // then hangs.
    traceSafe(ModelTraceEvent::Phase::request, requestTrace, std::nullopt);

    // The coroutine frame can outlive the client; after the await, self is checked before any
    // member is touched.
    QPointer<BudgetedResponsesClient> self(this);
    auto reply = co_await HttpClient::send(std::move(request), cancel);
    // The callbacks and the block belong to the client: without it, nothing more happens.
    if (!self)
        co_return Result(std::unexpect, Cancelled{});
    // A transport failure, where no HTTP response exists, is traced and returned without reading a
    // status.
    if (!reply) {
        const ModelRequestError error(reply.error());
        traceEvent(ModelTraceEvent::Phase::failure, error.description(), std::nullopt);
        co_return Result(std::unexpect, error);
    }
    const HttpResponse &response = *reply;
    // A status code of 0 is traced as having no status.
    if (trace)
        traceEvent(ModelTraceEvent::Phase::response, QString::fromUtf8(response.body),
            response.statusCode != 0 ? std::optional<qint64>(response.statusCode) : std::nullopt);

    // A reply that arrives after cancellation is dropped. Because this happens before replyObject,
    // a 429 in that case does not set the block.
    if (cancel.isCancelled())
        co_return Result(std::unexpect, Cancelled{});
    co_return replyObject(response);
}

std::expected<QJsonObject, ModelRequestError> BudgetedResponsesClient::replyObject(const HttpResponse &response)
{
    using Result = std::expected<QJsonObject, ModelRequestError>;
    // A status of 0 means no HTTP response was received.
    if (response.statusCode == 0)
        return Result(std::unexpect, ContextFailure::service(QStringLiteral("No response from the model service.")));
    if (response.statusCode == 429) {
        const auto header = response.header("Retry-After");
        const double delay = rateLimitDelay(header ? std::optional<QString>(QString::fromLatin1(*header)) : std::nullopt,
                                            m_options.wallClock->now());
        // The block only grows. If it ends at 500, the clock reads 450 and the delay is 20, then
        // 470 loses to 500 and nothing changes.
        m_blockedUntil = std::max(m_blockedUntil, m_options.clock->nowSeconds() + delay);
        return Result(std::unexpect, ModelServiceFailure::rateLimited(retryDelay()));
    }
    // A 404, for example, yields "Model request failed (HTTP 404). Check the model name and
    // access."
    if (!response.isSuccess()) {
        return Result(std::unexpect,
            ContextFailure::service(QStringLiteral("Model request failed (HTTP %1). %2")
                                        .arg(response.statusCode)
                                        .arg(statusAdvice(response.statusCode))));
    }
    const auto body = parseJson(response.body);
    if (!body)
        return Result(std::unexpect, body.error());
    // Valid JSON that is not an object, such as an array, is refused.
    if (!body->isObject())
        return Result(std::unexpect, ContextFailure::service(QStringLiteral("Invalid model service response.")));
    return body->toObject();
}

double BudgetedResponsesClient::rateLimitDelay(const std::optional<QString> &header, const QDateTime &now)
{
    double delay = defaultRetryAfter;
    if (header) {
        // The seconds form is tried first. "120" gives 120 s; "0" and "-5" give 1 s. "inf" and
        // "nan" fail isfinite and fall through to the date form, which also fails, leaving 60 s.
        if (const auto seconds = parseDecimal(*header); seconds && std::isfinite(*seconds)) {
            delay = std::max(*seconds, 1.0);
        } else if (const auto date = parseHttpDate(*header)) {
            // msecsTo keeps fractions of a second. A date already past gives a negative figure,
            // which is raised to 1 s.
            delay = std::max(double(now.msecsTo(*date)) / 1000.0, 1.0);
        }
    }
    return std::min(delay, ModelServiceFailure::maxRetryAfter);
}

QString BudgetedResponsesClient::traceBody(const QByteArray &data)
{
    const auto parsed = parseJson(data);
    // Whenever the payload lacks the expected shape (an object whose "input" is an array of
    // objects), the raw text is traced unchanged.
    if (!parsed || !parsed->isObject())
        return QString::fromUtf8(data);
    QJsonObject root = parsed->toObject();
    const QJsonValue input = root.value(QStringLiteral("input"));
    if (!input.isArray())
        return QString::fromUtf8(data);
    QJsonArray items = input.toArray();
    // Every item is checked before any change, so a non-object item anywhere returns the raw text.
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
        // An item whose content is not an array of objects is kept as it is; the others are still
        // processed.
        if (!allObjects)
            continue;
        for (qsizetype j = 0; j < parts.size(); ++j) {
            QJsonObject part = parts.at(j).toObject();
            if (part.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("input_image"))) {
                part.insert(QStringLiteral("image_url"), QStringLiteral("[Image bytes omitted from Debug]"));
                // QJson values are copies, so each edited level is written back: part into parts,
                // parts into item, item into items, and items into root.
                parts.replace(j, part);
            }
        }
        item.insert(QStringLiteral("content"), parts);
        items.replace(i, item);
    }
    root.insert(QStringLiteral("input"), items);
    const auto text = encodeJson(root);
    // When re-encoding fails, a fixed note is traced rather than the raw data, which could still
    // hold image bytes.
    if (!text)
        return QStringLiteral("Image request metadata unavailable");
    return QString::fromUtf8(*text);
}

QCoro::Task<std::expected<BudgetedResult<QJsonArray>, ModelRequestError>> BudgetedResponsesClient::requestOutput(
    BudgetedRequest request, CancelToken cancel, CurrentCheck isCurrent)
{
    using Result = std::expected<BudgetedResult<QJsonArray>, ModelRequestError>;
    QPointer<BudgetedResponsesClient> self(this);
    // The context is large: when this holds its last copy, it is let go on a worker.
    const auto releasing = qScopeGuard([&request] { PromptWorkers::release(std::move(request.envelope)); });

    // Resolved once; refusal and every selection attempt use the same effort.
    const QString effort = RequestBudget::effectiveEffort(request.model, request.effort);
    // Refusals such as the block, an unoffered effort or an invalid image end the request before
    // any selection is built.
    if (auto refused = refusal(request, effort))
        co_return Result(std::unexpect, std::move(*refused));

    const bool traced = bool(onTrace);
    // targets carry from one attempt to the next. attempt - 1 passes a zero-based index to
    // BudgetedSelection::attempt.
    BudgetedSelection::Targets targets {};
    // The body of the last selection that did not fit. A new selection with the same body is
    // skipped without a count or a POST, but it still uses up an attempt.
    QByteArray previousBody;
    bool reduced = false;
    // If none of the selectionCount attempts fits, the loop ends with tooLarge.
    for (qsizetype attempt = 1; attempt <= RequestBudget::selectionCount; ++attempt) {
        if (cancel.isCancelled())
            co_return Result(std::unexpect, Cancelled {});

        // The cut and its bytes are made on a worker from copies: the GUI thread only waits.
        const BudgetedSelection::Options options {.calibration = m_calibration.value(request.model, 1.0),
            .reduced = reduced,
            .traced = traced,
            .secret = request.accessToken};
        auto making = BudgetedSelection::attempt(request, targets, attempt - 1, effort, options);
        BudgetedSelection::Attempt made = co_await making;
        // A newer run may have started while this one waited.
        if (!self || (isCurrent && !isCurrent()))
            co_return Result(std::unexpect, Cancelled {});
        // The targets are kept before the selection is checked, so the next attempt starts from
        // what this one reached.
        targets = made.targets;
        const JsonResult<BudgetedSelection> &selection = made.selection;
        if (!selection)
            co_return Result(std::unexpect, selection.error());
        if (selection->body == previousBody)
            continue;

        const double calibratedEstimate = options.calibration * static_cast<double>(selection->localEstimate);
        // The byte allowance stands unless the selection asks for a count and the service returns
        // one; exactCount's nullopt keeps the allowance.
        qint64 input = selection->byteAllowance;
        std::optional<qint64> counted;
        if (selection->counted) {
            auto counting = exactCount(request, *selection, cancel, isCurrent);
            const auto exact = co_await awaitNamed(counting);
            if (!exact)
                co_return Result(std::unexpect, exact.error());
            counted = *exact;
            input = counted.value_or(input);
        }

        // A selection that does not fit is remembered, marks later attempts as reduced, and emits
        // a progress note.
        if (!RequestBudget::fits(input, request.workload, request.maxTokens, request.model)) {
            if (onEvent)
                onEvent(
                    rawValue(request.workload) + QStringLiteral(": organizing context (selection %1)").arg(attempt));
            previousBody = selection->body;
            reduced = true;
            continue;
        }

        // The selection's body is already a full call body, so post is used rather than send.
        // isCurrent is passed so a stale request sends nothing.
        auto sending = post(request.accessToken, QString(), selection->body, selection->trace,
            RequestBudget::responseTimeoutSeconds(request.workload), request.workload, request.traceGroupID, cancel,
            isCurrent);
        const auto reply = co_await awaitNamed(sending);
        if (!reply)
            co_return Result(std::unexpect, reply.error());
        if (!self)
            co_return Result(std::unexpect, Cancelled {});
        // An incomplete reply fails here, before learn, so it never changes the calibration or
        // reports usage.
        auto output = completedOutput(*reply);
        if (!output)
            co_return Result(std::unexpect, output.error());
        learn(request, *reply, *selection, calibratedEstimate, counted);
        // The knowledge ids are those of the selection that was actually sent.
        co_return BudgetedResult<QJsonArray> {std::move(*output), selection->knowledgeIDs};
    }
    co_return Result(std::unexpect, ContextFailure::tooLarge());
}

std::optional<ModelRequestError> BudgetedResponsesClient::refusal(
    const BudgetedRequest &request, const QString &effort) const
{
    // The block is checked first, so a rate-limited request reports the delay even if other
    // refusals would apply too.
    if (m_blockedUntil > m_options.clock->nowSeconds())
        return ModelServiceFailure::rateLimited(retryDelay());
    // Effort is checked only for model names ModelChoice lists; other names pass through.
    if (ModelChoice::models().contains(request.model) && !ModelChoice::efforts(request.model).contains(effort))
        return ContextFailure::service(QStringLiteral("This model does not support the selected reasoning effort."));
    if (request.image && !request.image->valid())
        return ContextFailure::tooLarge();
    return std::nullopt;
}

QCoro::Task<std::expected<std::optional<qint64>, ModelRequestError>> BudgetedResponsesClient::exactCount(
    const BudgetedRequest &request, const BudgetedSelection &selection, CancelToken cancel, CurrentCheck isCurrent)
{
    using Result = std::expected<std::optional<qint64>, ModelRequestError>;
    QPointer<BudgetedResponsesClient> self(this);
    const QString workloadName = rawValue(request.workload);
    if (onEvent)
        onEvent(workloadName + QStringLiteral(": checking exact input tokens"));
    auto counting
        = count(request.accessToken, selection, request.workload, request.traceGroupID, cancel, std::move(isCurrent));
    const auto exact = co_await awaitNamed(counting);
    if (!self)
        co_return Result(std::unexpect, Cancelled {});
    if (exact)
        co_return *exact;
    // Only cancellation and ModelServiceFailure end the request. A count failure, time-out or
    // unusable count becomes nullopt, and the request goes on under the byte allowance.
    if (exact.error().is<Cancelled>() || exact.error().is<ModelServiceFailure>())
        co_return Result(std::unexpect, exact.error());
    if (onEvent)
        onEvent(workloadName + QStringLiteral(": token count unavailable; using conservative byte allowance"));
    co_return std::nullopt;
}

void BudgetedResponsesClient::learn(const BudgetedRequest &request, const QJsonObject &reply,
    const BudgetedSelection &selection, double calibratedEstimate, std::optional<qint64> counted)
{
    const QJsonValue usage = reply.value(QStringLiteral("usage"));
    const auto inputTokens
        = usage.isObject() ? integerMember(usage.toObject(), QStringLiteral("input_tokens")) : std::nullopt;
    // Without an integer usage.input_tokens, nothing is learned and onUsage is not called.
    if (!inputTokens)
        return;
    const QJsonObject usageObject = usage.toObject();
    // An image's real cost is unknown here, so only image-free replies calibrate.
    if (!request.image) {
        // previous is empty for the first reply of a model, so RequestBudget::calibrated receives
        // no earlier value on that first reply.
        const auto previous = m_calibration.contains(request.model)
            ? std::optional<double>(m_calibration.value(request.model))
            : std::nullopt;
        m_calibration.insert(request.model, RequestBudget::calibrated(previous, *inputTokens, selection.localEstimate));
    }
    if (onUsage) {
        onUsage(ModelUsage {
            .workload = request.workload,
            .estimated = static_cast<qint64>(std::trunc(calibratedEstimate)),
            .counted = counted,
            .input = *inputTokens,
            .output = integerMember(usageObject, QStringLiteral("output_tokens")).value_or(0),
            .cached = integerMember(usageObject.value(QStringLiteral("input_tokens_details")).toObject(),
                QStringLiteral("cached_tokens"))
                          .value_or(0),
        });
    }
}

QCoro::Task<std::expected<qint64, ModelRequestError>> BudgetedResponsesClient::count(QString accessToken,
    BudgetedSelection selection, ContextWorkload workload, std::optional<QUuid> groupID, CancelToken cancel,
    CurrentCheck isCurrent)
{
    using Result = std::expected<qint64, ModelRequestError>;
    const QString hash = selection.countDigest;
    // A cache hit returns at once, with no POST and no trace event.
    if (const auto cached = m_countCache.constFind(hash); cached != m_countCache.cend())
        co_return *cached;

    QPointer<BudgetedResponsesClient> self(this);
    // The operation captures the QPointer and copies of the body and trace, because AsyncDeadline
    // may run it after this frame has moved on.
    auto operation = [self, accessToken, body = selection.countBody, trace = selection.countTrace, workload, groupID,
                         isCurrent](CancelToken token) {
        return self ? self->post(accessToken, countPath, body, trace, RequestBudget::countTimeoutSeconds, workload,
                   groupID, token, isCurrent)
                    : cancelledReply();
    };
    // The whole count is limited by countTimeoutSeconds on deadlineClock; post also uses the same
    // figure as its idle time-out.
    auto limited = AsyncDeadline::run(RequestBudget::countTimeoutSeconds, RequestBudget::countLabel.toString(), cancel,
        std::move(operation), m_options.deadlineClock);
    const auto reply = co_await awaitNamed(limited);
    if (!reply)
        co_return Result(std::unexpect, reply.error());
    if (!self)
        co_return Result(std::unexpect, Cancelled {});

    const auto tokens = integerMember(*reply, QStringLiteral("input_tokens"));
    // A missing, zero or negative count is a service failure, which exactCount turns into nullopt.
    if (!tokens || *tokens <= 0)
        co_return Result(std::unexpect, ContextFailure::service(QStringLiteral("Token count unavailable.")));
    // With 24 entries present, the size test passes, so the cache is emptied and then holds only
    // this one.
    if (m_countCache.size() > countCacheCapacity - 1)
        m_countCache.clear();
    m_countCache.insert(hash, *tokens);
    co_return *tokens;
}

} // namespace brivane
