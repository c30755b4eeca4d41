#pragma once

#include "app/account/CloudService.h"
#include "core/async/WallClock.h"
#include "core/foundation/BuildConfig.h"

#include <QMap>

#include <chrono>
#include <memory>

namespace brivane {

// The client of the hosted backend: authentication under "auth/v1", tables and remote
// procedures under "rest/v1". It keeps no token, cache or retry queue; callers pass the
// access token with each call.
class CloudAPI final : public CloudService
{
public:
    static constexpr std::chrono::seconds requestTimeout {60}; // longest wait for further data
    static constexpr std::chrono::seconds resourceTimeout {45}; // longest whole exchange

    struct Config {
        QString projectUrl = BuildConfig::backendUrl();
        QString apiKey = BuildConfig::backendApiKey(); // the publishable client key
        std::shared_ptr<WallClock> clock = WallClock::system();
        // Clients of their own (the shared-pack browser) wait less for further data.
        std::chrono::milliseconds requestTimeout = CloudAPI::requestTimeout;
        std::chrono::milliseconds resourceTimeout = CloudAPI::resourceTimeout;
    };
    static constexpr int pageSize = 50;
    static constexpr qsizetype interviewBatchSize = 20;
    static constexpr qsizetype maxInterviewRowBytes = 3'145'728;
    static constexpr qsizetype maxAnalysisBytes = 2'097'152;
    static constexpr qsizetype maxAnalysisCallBytes = 6'291'456;

    CloudAPI();
    explicit CloudAPI(Config config);

    [[nodiscard]] QCoro::Task<CloudResult<ReplyBody>> request(QString path, QByteArray method, QList<QueryItem> query,
        std::optional<QString> token, std::optional<QByteArray> body, std::optional<QString> prefer,
        CancelToken cancel = {}) override;

    [[nodiscard]] QCoro::Task<CloudResult<CloudCredential>> signIn(
        QString email, QString password, CancelToken cancel = {}) override;
    [[nodiscard]] QCoro::Task<CloudResult<CloudCredential>> refresh(
        CloudCredential credential, CancelToken cancel = {}) override;

    [[nodiscard]] QCoro::Task<CloudResult<std::optional<LibraryStructure>>> libraryStructure(
        QString token, CancelToken cancel = {}) override;
    [[nodiscard]] QCoro::Task<CloudResult<QList<CloudKnowledge>>> knowledge(
        QString token, QUuid user, CancelToken cancel = {}) override;
    [[nodiscard]] QCoro::Task<CloudResult<CloudKnowledge>> saveKnowledge(
        CloudKnowledge row, QString token, QUuid user, CancelToken cancel = {}) override;
    [[nodiscard]] QCoro::Task<CloudResult<QList<CloudInterview>>> interviews(
        QString token, QUuid user, QList<CloudInterview> cached, CancelToken cancel = {}) override;
    [[nodiscard]] QCoro::Task<CloudResult<void>> saveInterview(
        CloudInterview interview, QString token, QUuid user, CancelToken cancel = {}) override;
    [[nodiscard]] QCoro::Task<CloudResult<void>> deleteInterview(
        QUuid id, QString token, QUuid user, CancelToken cancel = {}) override;

    // Creates or renames a library node. `type` is passed as the caller names it.
    [[nodiscard]] QCoro::Task<CloudResult<LibraryStructure>> editLibrary(QString token, QString type, QUuid id,
        QString title, std::optional<QUuid> parent, std::optional<QString> version, CancelToken cancel = {});
    // Reorders the children of a node; `expected` is the order the caller last saw.
    [[nodiscard]] QCoro::Task<CloudResult<LibraryStructure>> reorderLibrary(QString token, QString type,
        std::optional<QUuid> parent, QList<QUuid> ids, QList<QUuid> expected, CancelToken cancel = {});

private:
    QCoro::Task<CloudResult<CloudCredential>> grant(QString kind, QMap<QString, QString> body, CancelToken cancel);
    template <class Row, class Decode>
    QCoro::Task<CloudResult<QList<Row>>> rows(QString table, QString token, QUuid user, QString select,
        QList<QueryItem> filter, Decode decode, CancelToken cancel);
    QCoro::Task<CloudResult<LibraryStructure>> libraryCall(
        QString procedure, QByteArray body, QString token, CancelToken cancel);

    Config m_config;
};

} // namespace brivane
