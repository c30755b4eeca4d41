#pragma once

#include "app/account/CloudCredential.h"
#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/async/DeadlineError.h"
#include "core/async/SharedResult.h"
#include "core/async/SteadyClock.h"
#include "core/foundation/AnyError.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/Json.h"
#include "core/knowledge/SharedLookup.h"
#include "core/knowledge/SharedSearchCache.h"
#include "core/knowledge/SharedSearchResponse.h"
#include "core/network/CloudError.h"
#include "core/network/NetworkError.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

namespace brivane {

// Looks up reference excerpts for a question in the service's shared knowledge packs
// ("<service>/api/knowledge/search"). Shared knowledge must never hold up or break an
// answer, so a lookup never fails to its caller: every problem (no account, nothing to
// search, a slow, refusing or broken service, a reply that arrived after clear()) gives no
// hits and a detail text saying what happened. The network part of a lookup is limited to
// 1.5 seconds; overlapping identical lookups share one request; accepted replies are cached
// for five minutes. Main thread only.
class SharedKnowledgeClient : public QObject
{
    Q_OBJECT

public:
    static inline const QString endpointPath = QStringLiteral("/api/knowledge/search");
    static constexpr double timeLimitSeconds = 1.5;
    static inline const QString timeLimitLabel = QStringLiteral("Shared search");
    // The request's own idle limit; the time limit above ends a lookup long before it.
    static constexpr std::chrono::seconds requestTimeout {60};

    // Where the requests go and the clock that times them. The time limit is the only limit
    // on a whole exchange (it aborts the request when it passes): a second timer of the same
    // length would race it and, winning, report a bare transport time-out instead.
    struct Session {
        QString serviceBaseUrl = BuildConfig::serviceBaseUrl();
        // Times the limit, the elapsed milliseconds and the cache's lifetimes.
        std::shared_ptr<SteadyClock> clock = SteadyClock::continuous();
    };

    // Transport failures, cancellation and the time limit pass through unchanged; a refused
    // or unusable reply is CloudError::rejected; JsonError is a reply that did not decode.
    using Failure = AnyError<Cancelled, DeadlineError, NetworkError, CloudError, JsonError>;

    // The service of the build settings, timed by the continuous clock.
    explicit SharedKnowledgeClient(QObject *parent = nullptr);
    explicit SharedKnowledgeClient(Session session, QObject *parent = nullptr);
    ~SharedKnowledgeClient() override;

    // One lookup. `query` and `context` are sent as given (callers pass keyword lines),
    // `scopes` in the given order, `policy` as the question type; `fingerprint` is never
    // sent, it only tells lookups of different strategies apart. A lookup with the same
    // arguments already in flight is joined, not repeated.
    [[nodiscard]] QCoro::Task<SharedLookup> search(QString query, QString context,
        std::optional<CloudCredential> credential, QStringList scopes, QString policy, QString fingerprint);

    // Cancels every lookup in flight (their callers get no hits), empties the cache and
    // starts a new epoch, so no reply asked for before the call is ever used or cached.
    void clear();

private:
    struct Flight {
        SharedResult<SharedLookup> outcome;
        CancelToken cancel;
    };

    [[nodiscard]] QCoro::Task<SharedLookup> resolve(QString key, QString query, QString context,
        std::optional<CloudCredential> credential, QStringList scopes, QString policy, CancelToken cancel);
    [[nodiscard]] static QCoro::Task<std::expected<SharedSearchResponse, Failure>> send(Session session, QString token,
        QString query, QString context, QStringList scopes, QString policy, CancelToken cancel);
    [[nodiscard]] static QString details(const SharedSearchResponse &reply);

    Session m_session;
    QHash<QString, std::shared_ptr<Flight>> m_pending;
    SharedSearchCache m_cache;
    QUuid m_epoch;
};

} // namespace brivane
