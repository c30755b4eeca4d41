#pragma once

#include "app/journal/SessionJournal.h"
#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/foundation/AnyError.h"
#include "core/foundation/BuildConfig.h"
#include "core/journal/ReviewEvent.h"
#include "core/journal/ReviewManifest.h"
#include "core/journal/ReviewRequestError.h"
#include "core/journal/ReviewState.h"
#include "core/network/CloudError.h"
#include "core/network/HttpResponse.h"
#include "core/network/NetworkError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <expected>
#include <optional>

namespace brivane {

// Transport failures and cancellation pass through unchanged; a failure reply is the
// service's own error body or CloudError::rejected(status); JsonError is a body that
// could not be encoded or a reply that did not decode.
using ReviewAPIError = AnyError<Cancelled, NetworkError, CloudError, ReviewRequestError, JsonError>;

// The client of the review service at "<service>/api/reviews": review states, journal
// upload, manifests, evidence pages and actions. Stateless; every call carries the
// account's bearer token and goes through the shared network manager.
class ReviewAPI
{
public:
    static constexpr std::chrono::seconds requestTimeout {35};
    static inline const QString endpointPath = QStringLiteral("/api/reviews");

    explicit ReviewAPI(QString serviceBaseUrl = BuildConfig::serviceBaseUrl());

    // "/" and the upper-case id: the path of one review.
    [[nodiscard]] static QString path(const QUuid &id);

    [[nodiscard]] QCoro::Task<std::expected<QList<ReviewState>, ReviewAPIError>> list(
        QString token, CancelToken cancel = {}) const;
    [[nodiscard]] QCoro::Task<std::expected<std::optional<ReviewManifest>, ReviewAPIError>> manifest(
        QUuid id, QString token, CancelToken cancel = {}) const;
    // PUTs the journal's chunks in order, then POSTs its manifest; the first failure ends
    // the upload. Cancellation is checked before each chunk.
    [[nodiscard]] QCoro::Task<std::expected<void, ReviewAPIError>> upload(
        SessionJournal::Pending journal, QString token, CancelToken cancel = {}) const;
    // One page of uploaded evidence; empty past the last page.
    [[nodiscard]] QCoro::Task<std::expected<QList<ReviewEvent>, ReviewAPIError>> evidence(
        QUuid id, qint64 chunk, QString token, CancelToken cancel = {}) const;
    // "retry" or "read"; the reply is not read.
    [[nodiscard]] QCoro::Task<std::expected<void, ReviewAPIError>> action(
        QString value, QUuid id, QString token, CancelToken cancel = {}) const;
    // The one path every call takes: a 2xx reply (its body may be empty), else the failure.
    // (Not a task of expected<QByteArray, …>: see core/async/AwaitNamed.h.)
    [[nodiscard]] QCoro::Task<std::expected<HttpResponse, ReviewAPIError>> request(QString path, QString token,
        QByteArray method, std::optional<QByteArray> body = std::nullopt, CancelToken cancel = {}) const;

private:
    QString m_baseUrl;
};

} // namespace brivane
