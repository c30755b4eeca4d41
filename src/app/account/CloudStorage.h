#pragma once

#include "app/account/AccountStorage.h"
#include "platform/credentials/CredentialStore.h"

#include <QString>

#include <memory>

namespace brivane {

// The credential as one item of the system's credential store, and each owner's replica
// as "accounts/<owner>/replica.json" in the application's data folder.
class CloudStorage final : public AccountStorage
{
public:
    static constexpr auto credentialAccount = u"supabase-session";

    // The default store is the desktop's Secret Service; the service name is the
    // application's reverse-domain prefix followed by ".account".
    explicit CloudStorage(std::shared_ptr<CredentialStore> store = defaultStore(), QString service = defaultService());

    [[nodiscard]] QCoro::Task<std::expected<std::optional<CloudCredential>, AppError>> readCredential() override;
    [[nodiscard]] QCoro::Task<std::expected<void, AppError>> saveCredential(
        std::optional<CloudCredential> credential) override;
    [[nodiscard]] std::expected<AccountReplica, AppError> readReplica(const std::optional<QUuid> &user) override;
    [[nodiscard]] std::expected<void, AppError> saveReplica(
        const AccountReplica &replica, const std::optional<QUuid> &user) override;

    // "<data folder>/accounts/<lower-case user id or guest>/replica.json"
    [[nodiscard]] static QString replicaPath(const std::optional<QUuid> &user);

    [[nodiscard]] static std::shared_ptr<CredentialStore> defaultStore();
    [[nodiscard]] static QString defaultService();

private:
    std::shared_ptr<CredentialStore> m_store;
    QString m_service;
};

} // namespace brivane
