// The budgeted request of BudgetedResponsesClient: fitting the context into the workload's
// budget, exact counts, calibration and usage. The transport itself is in
// BudgetedResponsesClient.cpp.

#include "core/modelservice/BudgetedResponsesClient.h"

#include "core/async/AsyncDeadline.h"
#include "core/foundation/Json.h"
#include "core/modelservice/ContextTokens.h"
#include "core/modelservice/ModelChoice.h"
#include "core/modelservice/RequestBudget.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace brivane {

namespace {

// Once this many counts are held, the cache is emptied before the next insert rather than dropping
// single entries.
constexpr qsizetype countCacheCapacity = 24;
// Path passed to send() for counting; the response call passes an empty path.
const QString countPath = QStringLiteral("/input_tokens");

// Yields absent whenever toInteger gives no value, e.g. for a missing key.
std::optional<qint64> integerMember(const QJsonObject &object, const QString &key)
{
    const auto value = json::toInteger(object.value(key));
    return value ? std::optional<qint64>(*value) : std::nullopt;
}

// Used in place of the count call when the client is already gone, so the deadline wrapper still
// receives a task.
QCoro::Task<std::expected<QJsonObject, ModelRequestError>> cancelledReply()
{
    co_return std::unexpected(ModelRequestError(Cancelled {}));
}

// An empty array passes.
bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return item.isObject(); });
}

} // namespace

QCoro::Task<std::expected<BudgetedResult<QJsonArray>, ModelRequestError>> BudgetedResponsesClient::requestOutput(
    BudgetedRequest request, CancelToken cancel)
{
    using Result = std::expected<BudgetedResult<QJsonArray>, ModelRequestError>;
    // Checked after every co_await: if the client was destroyed meanwhile, the request ends as
    // cancelled instead of touching members.
    QPointer<BudgetedResponsesClient> self(this);

    // While a rate-limit block lasts, requests fail at once with retryDelay() and never reach the
    // service.
    if (m_blockedUntil > m_options.clock->nowSeconds())
        co_return Result(std::unexpect, ModelServiceFailure::rateLimited(retryDelay()));

    const QString effort = RequestBudget::effectiveEffort(request.model, request.effort);
    // Only models the catalogue lists are checked; an unlisted model passes with whatever effort
    // it was given.
    if (ModelChoice::models().contains(request.model) && !ModelChoice::efforts(request.model).contains(effort))
        co_return Result(std::unexpect,
            ContextFailure::service(QStringLiteral("This model does not support the selected reasoning effort.")));
    if (request.image && !request.image->valid())
        co_return Result(std::unexpect, ContextFailure::tooLarge());

    // A fixed reserve counts for the image in every estimate, since its bytes are never measured.
    const qint64 imageReserve = request.image ? ScreenImage::tokenReserve : 0;
    // The uncut rendering: the first selection reuses it when nothing needs cutting.
    const ContextRendering uncut = request.envelope.render(std::nullopt);
    const qint64 firstEstimate
        = ContextTokens::estimate(uncut.text) + ContextTokens::estimate(request.instructions) + imageReserve;
    // One optional target per attempt; an absent target reuses the uncut rendering.
    const auto targets = RequestBudget::selectionTargets(request.workload, firstEstimate);
    const QString workloadName = rawValue(request.workload);
    const qint64 hardLimit = brivane::hardLimit(request.workload);

    QString previousDigest;
    bool reduced = false;
    // Each attempt renders to its target, sizes the body, and sends it only if it fits; a misfit
    // moves to the next selection, and when no attempt fits the request fails as too large.
    for (qsizetype attempt = 1; attempt <= RequestBudget::selectionCount; ++attempt) {
        if (cancel.isCancelled())
            co_return Result(std::unexpect, Cancelled {});

        const std::optional<qint64> target = targets[attempt - 1];
        const ContextRendering rendering = target ? request.envelope.render(target) : uncut;
        QJsonObject payload = RequestBudget::payload(request.model, request.instructions,
            ScreenImage::input(rendering.text, request.image, false), request.name, request.schema, effort);
        const auto body = encodeJson(payload);
        if (!body)
            co_return Result(std::unexpect, body.error());
        const QString digest = ContextTokens::digest(QByteArrayView(*body));
        // A body identical to the one that just failed to fit is skipped without counting again.
        if (digest == previousDigest)
            continue;

        // The probe leaves the image out: its bytes would inflate the estimate, and the
        // reserve stands in for them. Without an image it is the body itself.
        QByteArray probe = *body;
        if (request.image) {
            QJsonObject plain = payload;
            plain.insert(QStringLiteral("input"), rendering.text);
            const auto encoded = encodeJson(plain);
            if (!encoded)
                co_return Result(std::unexpect, encoded.error());
            probe = *encoded;
        }
        // Both sizes come from the probe; the byte allowance is the input size used for fitting
        // unless an exact count replaces it.
        const qint64 localEstimate = ContextTokens::estimateUtf8(probe) + imageReserve;
        const qint64 byteAllowance = ContextTokens::allowance(probe.size()) + imageReserve;
        const double factor = m_calibration.value(request.model, 1.0);
        const double calibratedEstimate = factor * static_cast<double>(localEstimate);

        qint64 input = byteAllowance;
        std::optional<qint64> counted;
        // Exact counting runs after any earlier misfit, when the calibrated estimate reaches the
        // threshold, or when even the byte allowance exceeds the hard limit; a small first body
        // within all three fits on the allowance alone.
        if (reduced || calibratedEstimate >= static_cast<double>(RequestBudget::exactCountThreshold)
            || byteAllowance > hardLimit) {
            if (onEvent)
                onEvent(workloadName + QStringLiteral(": checking exact input tokens"));
            auto counting = count(request.accessToken, *body, digest, request.workload, request.traceGroupID, cancel);
            const auto exact = co_await std::move(counting);
            if (!self)
                co_return Result(std::unexpect, Cancelled {});
            if (exact) {
                input = *exact;
                counted = *exact;
            } else if (exact.error().is<Cancelled>() || exact.error().is<ModelServiceFailure>()) {
                co_return Result(std::unexpect, exact.error());
            } else if (onEvent) {
                onEvent(workloadName + QStringLiteral(": token count unavailable; using conservative byte allowance"));
            }
        }

        if (!RequestBudget::fits(input, request.workload, request.maxTokens, request.model)) {
            if (onEvent)
                onEvent(workloadName + QStringLiteral(": organizing context (selection %1)").arg(attempt));
            // Remembering the digest and marking the request reduced makes every later attempt
            // count exactly.
            previousDigest = digest;
            reduced = true;
            continue;
        }

        // Added only to the sent body, after digest and count, so counting and the count cache see
        // the body without these fields.
        payload.insert(QStringLiteral("store"), false);
        payload.insert(QStringLiteral("max_output_tokens"), request.maxTokens);
        const auto data = encodeJson(payload);
        if (!data)
            co_return Result(std::unexpect, data.error());
        auto sending = send(request.accessToken, QString(), *data,
            RequestBudget::responseTimeoutSeconds(request.workload), request.workload, request.traceGroupID, cancel);
        const auto reply = co_await std::move(sending);
        if (!reply)
            co_return Result(std::unexpect, reply.error());
        if (!self)
            co_return Result(std::unexpect, Cancelled {});

        const QJsonValue status = reply->value(QStringLiteral("status"));
        const QJsonValue output = reply->value(QStringLiteral("output"));
        // Any status but "completed", or output that is not an array of objects, fails the whole
        // request.
        if (!status.isString() || status.toString() != u"completed" || !isArrayOfObjects(output))
            co_return Result(std::unexpect,
                ContextFailure::service(QStringLiteral("The model response was incomplete. No prompt was appended.")));

        const QJsonValue usage = reply->value(QStringLiteral("usage"));
        const auto inputTokens
            = usage.isObject() ? integerMember(usage.toObject(), QStringLiteral("input_tokens")) : std::nullopt;
        if (inputTokens) {
            const QJsonObject usageObject = usage.toObject();
            // An image's real cost is unknown here, so only image-free replies calibrate.
            if (!request.image) {
                const auto previous = m_calibration.contains(request.model)
                    ? std::optional<double>(m_calibration.value(request.model))
                    : std::nullopt;
                // The factor learns from the service's input count against the local estimate,
                // combined with the previous factor when one exists.
                m_calibration.insert(request.model, RequestBudget::calibrated(previous, *inputTokens, localEstimate));
            }
            if (onUsage) {
                // estimated is the calibrated estimate truncated; counted is present only when an
                // exact count ran and succeeded.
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
        // Returns the knowledge ids of the rendering actually sent, so the caller knows which
        // entries were included.
        co_return BudgetedResult<QJsonArray> {output.toArray(), rendering.knowledgeIDs};
    }
    // Reached only when every selection was skipped or did not fit.
    co_return Result(std::unexpect, ContextFailure::tooLarge());
}

QCoro::Task<std::expected<qint64, ModelRequestError>> BudgetedResponsesClient::count(QString accessToken,
    QByteArray data, QString hash, ContextWorkload workload, std::optional<QUuid> groupID, CancelToken cancel)
{
    using Result = std::expected<qint64, ModelRequestError>;
    // Keyed by body digest, so a body once counted is answered from the cache until it is cleared.
    if (const auto cached = m_countCache.constFind(hash); cached != m_countCache.cend())
        co_return *cached;

    QPointer<BudgetedResponsesClient> self(this);
    // Captures only a guarded pointer and copies of its arguments, so a call made after the client
    // is gone gets the cancelled reply.
    auto operation = [self, accessToken, data, workload, groupID](CancelToken token) {
        return self
            ? self->send(accessToken, countPath, data, RequestBudget::countTimeoutSeconds, workload, groupID, token)
            : cancelledReply();
    };
    // Named locals: GCC 12 may destroy temporaries of an awaited expression twice.
    auto limited = AsyncDeadline::run(RequestBudget::countTimeoutSeconds, RequestBudget::countLabel.toString(), cancel,
        std::move(operation), m_options.deadlineClock);
    const auto reply = co_await std::move(limited);
    if (!reply)
        co_return Result(std::unexpect, reply.error());
    if (!self)
        co_return Result(std::unexpect, Cancelled {});

    const auto tokens = integerMember(*reply, QStringLiteral("input_tokens"));
    // Zero or negative counts are treated as unavailable and are never cached.
    if (!tokens || *tokens <= 0)
        co_return Result(std::unexpect, ContextFailure::service(QStringLiteral("Token count unavailable.")));
    // Clears once 24 entries are held, so the cache never exceeds 24 after the insert.
    if (m_countCache.size() > countCacheCapacity - 1)
        m_countCache.clear();
    m_countCache.insert(hash, *tokens);
    co_return *tokens;
}

} // namespace brivane
