#pragma once

#include "core/async/AwaitNamed.h"
#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"
#include "core/async/WallClock.h"
#include "core/diagnostics/ModelTraceEvent.h"
#include "core/modelservice/BudgetedRequest.h"
#include "core/modelservice/BudgetedResult.h"
#include "core/modelservice/BudgetedSelection.h"
#include "core/modelservice/ContextWorkload.h"
#include "core/modelservice/ModelRequestError.h"
#include "core/modelservice/ModelUsage.h"
#include "core/modelservice/ResponseOutput.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace brivane {

struct HttpResponse;

// The one HTTP client of the service's model endpoint ("/api/conversation/quick"). Every
// structured model call of a conversation goes through one instance, which keeps the
// rate-limit block shared by all of them. Main thread only.
class BudgetedResponsesClient : public QObject
{
    Q_OBJECT

public:
    static constexpr auto endpointPath = "/api/conversation/quick";
    // Limits of the client's own session: the request (idle) time-out used when a call
    // gives none, and the whole exchange.
    static constexpr std::chrono::seconds defaultRequestTimeout {35};
    static constexpr std::chrono::seconds defaultResourceTimeout {120};

    struct Options {
        QString baseUrl;
        // The clock of the rate-limit block and of elapsed times (system uptime).
        std::shared_ptr<SteadyClock> clock = SteadyClock::monotonic();
        // Dates in Retry-After headers are compared with it.
        std::shared_ptr<WallClock> wallClock = WallClock::system();
        std::chrono::milliseconds resourceTimeout = defaultResourceTimeout;
        // The clock of the exact-count deadline (keeps counting while the computer sleeps).
        std::shared_ptr<SteadyClock> deadlineClock = SteadyClock::continuous();
    };

    explicit BudgetedResponsesClient(QObject *parent = nullptr);
    explicit BudgetedResponsesClient(Options options, QObject *parent = nullptr);

    // Seconds until the rate-limit block ends; 0 when none is in force.
    [[nodiscard]] double retryDelay() const;
    // Forgets the session's token knowledge (exact counts and calibration); the rate-limit
    // block stays.
    void clearSession();

    // Request, response and failure events of every send(), bodies already safe.
    std::function<void(const ModelTraceEvent &)> onTrace;
    // Budgeting progress notes.
    std::function<void(const QString &)> onEvent;
    // The token figures of every completed response.
    std::function<void(const ModelUsage &)> onUsage;

    // Whether the caller still wants its request; asked on the calling thread.
    using CurrentCheck = std::function<bool()>;

    // One structured answer: fits the envelope into the workload's budget (cutting its
    // context step by step, counting exactly near a limit), sends it, learns how far the
    // local estimate was off, reports usage and decodes the final answer with T::fromJson.
    // `isCurrent`, when given, is asked after every wait and right before each POST: a
    // request that is no longer current sends nothing more and ends cancelled.
    template <class T>
    [[nodiscard]] QCoro::Task<std::expected<BudgetedResult<T>, ModelRequestError>> request(
        BudgetedRequest parameters, CancelToken cancel = {}, CurrentCheck isCurrent = {})
    {
        auto sending = requestOutput(std::move(parameters), std::move(cancel), std::move(isCurrent));
        auto output = co_await awaitNamed(sending);
        if (!output)
            co_return std::unexpected(output.error());
        auto value = ResponseOutput::decode<T>(output->value);
        if (!value)
            co_return std::unexpected(ModelRequestError(value.error()));
        co_return BudgetedResult<T> {std::move(*value), std::move(output->knowledgeIDs)};
    }

    // The same up to decoding: the reply's "output" array.
    [[nodiscard]] QCoro::Task<std::expected<BudgetedResult<QJsonArray>, ModelRequestError>> requestOutput(
        BudgetedRequest parameters, CancelToken cancel = {}, CurrentCheck isCurrent = {});

    // One authenticated POST of {"workload", "countOnly", "payload"} to the endpoint, for
    // a response (empty `path`) or an input-token count ("/input_tokens"). `data` is the
    // model payload as JSON text; `timeoutSeconds` the call's own (idle) time-out. Returns
    // the reply object of a 2xx status. Nothing is sent while the rate limit blocks.
    [[nodiscard]] QCoro::Task<std::expected<QJsonObject, ModelRequestError>> send(QString accessToken, QString path,
        QByteArray data, double timeoutSeconds, ContextWorkload workload, std::optional<QUuid> groupID,
        CancelToken cancel);

    // Seconds to block for a 429: a number (at least 1), an HTTP date (at least 1 s after
    // `now`), otherwise or without a header 60; never more than a day.
    [[nodiscard]] static double rateLimitDelay(const std::optional<QString> &header, const QDateTime &now);
    // The payload as trace text, with the bytes of input images replaced.
    [[nodiscard]] static QString traceBody(const QByteArray &data);

private:
    // Why the request cannot be sent at all: the rate-limit block, an effort the model does
    // not offer, or an image that cannot be sent.
    [[nodiscard]] std::optional<ModelRequestError> refusal(const BudgetedRequest &request, const QString &effort) const;
    // The service's count of the selection's input; none when it is unavailable and the byte
    // allowance must stand. Cancellation and a rate limit end the request.
    [[nodiscard]] QCoro::Task<std::expected<std::optional<qint64>, ModelRequestError>> exactCount(
        const BudgetedRequest &request, const BudgetedSelection &selection, CancelToken cancel, CurrentCheck isCurrent);
    // One POST of a call's body as written, traced with `requestTrace` (already safe);
    // what send() does once it has the body. Nothing is sent for a caller no longer current.
    [[nodiscard]] QCoro::Task<std::expected<QJsonObject, ModelRequestError>> post(QString accessToken, QString path,
        QByteArray callBody, QString requestTrace, double timeoutSeconds, ContextWorkload workload,
        std::optional<QUuid> groupID, CancelToken cancel, CurrentCheck isCurrent);
    // The reply object of a 2xx status; a 429 starts or extends the rate-limit block.
    [[nodiscard]] std::expected<QJsonObject, ModelRequestError> replyObject(const HttpResponse &response);
    // Learns from a completed reply's usage (image-free replies correct the estimate) and
    // reports it.
    void learn(const BudgetedRequest &request, const QJsonObject &reply, const BudgetedSelection &selection,
        double calibratedEstimate, std::optional<qint64> counted);

    // The service's exact input-token count of the selection's count payload, from the
    // cache when its digest is known.
    [[nodiscard]] QCoro::Task<std::expected<qint64, ModelRequestError>> count(QString accessToken,
        BudgetedSelection selection, ContextWorkload workload, std::optional<QUuid> groupID, CancelToken cancel,
        CurrentCheck isCurrent);

    Options m_options;
    // Exact input-token counts by payload digest and estimate corrections by model name,
    // kept until clearSession().
    QHash<QString, qint64> m_countCache;
    QHash<QString, double> m_calibration;
    // On m_options.clock, in seconds: no call is sent before it.
    double m_blockedUntil = 0;
};

} // namespace brivane
