#pragma once

#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"
#include "core/async/WallClock.h"
#include "core/diagnostics/ModelTraceEvent.h"
#include "core/modelservice/ContextWorkload.h"
#include "core/modelservice/ModelRequestError.h"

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
    static constexpr std::chrono::seconds defaultRequestTimeout{35};
    static constexpr std::chrono::seconds defaultResourceTimeout{120};

    struct Options {
        QString baseUrl;
        // The clock of the rate-limit block and of elapsed times (system uptime).
        std::shared_ptr<SteadyClock> clock = SteadyClock::monotonic();
        // Dates in Retry-After headers are compared with it.
        std::shared_ptr<WallClock> wallClock = WallClock::system();
        std::chrono::milliseconds resourceTimeout = defaultResourceTimeout;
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

    // One authenticated POST of {"workload", "countOnly", "payload"} to the endpoint, for
    // a response (empty `path`) or an input-token count ("/input_tokens"). `data` is the
    // model payload as JSON text; `timeoutSeconds` the call's own (idle) time-out. Returns
    // the reply object of a 2xx status. Nothing is sent while the rate limit blocks.
    [[nodiscard]] QCoro::Task<std::expected<QJsonObject, ModelRequestError>>
    send(QString accessToken, QString path, QByteArray data, double timeoutSeconds, ContextWorkload workload,
         std::optional<QUuid> groupID, CancelToken cancel);

    // Seconds to block for a 429: a number (at least 1), an HTTP date (at least 1 s after
    // `now`), otherwise or without a header 60; never more than a day.
    [[nodiscard]] static double rateLimitDelay(const std::optional<QString> &header, const QDateTime &now);
    // The payload as trace text, with the bytes of input images replaced.
    [[nodiscard]] static QString traceBody(const QByteArray &data);

private:
    Options m_options;
    // Exact input-token counts by payload digest and estimate corrections by model name,
    // kept until clearSession().
    QHash<QString, qint64> m_countCache;
    QHash<QString, double> m_calibration;
    // On m_options.clock, in seconds: no call is sent before it.
    double m_blockedUntil = 0;
};

} // namespace brivane
