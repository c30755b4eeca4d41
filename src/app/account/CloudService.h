#pragma once

#include "app/account/CloudCredential.h"
#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/foundation/AnyError.h"
#include "core/foundation/Json.h"
#include "core/library/LibraryStructure.h"
#include "core/network/CloudError.h"
#include "core/network/NetworkError.h"
#include "core/network/QueryString.h"
#include "core/sync/CloudInterview.h"
#include "core/sync/CloudKnowledge.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace brivane {

// What a backend call can end with besides its result: the backend's refusal, a transport
// failure or a reply that does not decode (both passed on unchanged), or cancellation.
using CloudFailure = AnyError<CloudError, NetworkError, JsonError, Cancelled>;

template <class T> using CloudResult = std::expected<T, CloudFailure>;

// The body of a successful reply, possibly empty (wrapped: see core/async/AwaitNamed.h).
struct ReplyBody {
    QByteArray bytes;
};

// The backend operations the account and the sync pass reach through the account's client.
class CloudService
{
public:
    virtual ~CloudService() = default;

    // One request below the backend project URL; the reply body for a 2xx status.
    [[nodiscard]] virtual QCoro::Task<CloudResult<ReplyBody>> request(QString path, QByteArray method,
        QList<QueryItem> query, std::optional<QString> token, std::optional<QByteArray> body,
        std::optional<QString> prefer, CancelToken cancel = {})
        = 0;

    [[nodiscard]] virtual QCoro::Task<CloudResult<CloudCredential>> signIn(
        QString email, QString password, CancelToken cancel = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<CloudResult<CloudCredential>> refresh(
        CloudCredential credential, CancelToken cancel = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<CloudResult<std::optional<LibraryStructure>>> libraryStructure(
        QString token, CancelToken cancel = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<CloudResult<QList<CloudKnowledge>>> knowledge(
        QString token, QUuid user, CancelToken cancel = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<CloudResult<CloudKnowledge>> saveKnowledge(
        CloudKnowledge row, QString token, QUuid user, CancelToken cancel = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<CloudResult<QList<CloudInterview>>> interviews(
        QString token, QUuid user, QList<CloudInterview> cached, CancelToken cancel = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<CloudResult<void>> saveInterview(
        CloudInterview interview, QString token, QUuid user, CancelToken cancel = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<CloudResult<void>> deleteInterview(
        QUuid id, QString token, QUuid user, CancelToken cancel = {})
        = 0;
};

} // namespace brivane
