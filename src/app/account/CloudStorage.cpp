#include "app/account/CloudStorage.h"

#include "core/foundation/BuildConfig.h"
#include "core/foundation/PrivateFiles.h"
#include "platform/credentials/SecretServiceCredentialStore.h"

#include <QFile>
#include <QFileInfo>

namespace brivane {

namespace {

AppError keychainError(const char *text, int code)
{
    return AppError {QString::fromUtf8(text).arg(code)};
}

} // namespace

CloudStorage::CloudStorage(std::shared_ptr<CredentialStore> store, QString service)
    : m_store(std::move(store))
    , m_service(std::move(service))
{ }

std::shared_ptr<CredentialStore> CloudStorage::defaultStore()
{
    return std::make_shared<SecretServiceCredentialStore>();
}

QString CloudStorage::defaultService()
{
    return BuildConfig::domainPrefix() + QStringLiteral(".account");
}

QString CloudStorage::replicaPath(const std::optional<QUuid> &user)
{
    // The folder name comes from a parsed id, never from outside text.
    const QString owner = user ? uuidLower(*user) : QStringLiteral("guest");
    return applicationDataRoot() + QStringLiteral("/accounts/") + owner + QStringLiteral("/replica.json");
}

std::expected<std::optional<CloudCredential>, AppError> CloudStorage::readCredential()
{
    const CredentialStore::Lookup lookup = m_store->read(m_service, QString::fromUtf16(credentialAccount));
    if (lookup.outcome == CredentialStore::Outcome::missing)
        return std::optional<CloudCredential> {};
    if (lookup.outcome == CredentialStore::Outcome::failed || lookup.data.isEmpty()) {
        const int code = lookup.outcome == CredentialStore::Outcome::failed ? lookup.code : 0;
        return std::unexpected(
            keychainError("Could not read your sign-in from the keyring (%1). Unlock your computer and retry.", code));
    }
    auto json = parseJson(lookup.data);
    if (!json)
        return std::unexpected(AppError {json.error().description()});
    auto credential = CloudCredential::fromJson(*json);
    if (!credential)
        return std::unexpected(AppError {credential.error().description()});
    return std::optional<CloudCredential>(std::move(*credential));
}

std::expected<void, AppError> CloudStorage::saveCredential(const std::optional<CloudCredential> &credential)
{
    const QString account = QString::fromUtf16(credentialAccount);
    if (!credential) {
        const CredentialStore::Result removed = m_store->remove(m_service, account);
        if (removed.outcome == CredentialStore::Outcome::failed)
            return std::unexpected(keychainError("The keyring could not remove your sign-in (%1).", removed.code));
        return {};
    }

    const auto data = encodeJson(credential->toJson());
    if (!data)
        return std::unexpected(AppError {data.error().description()});
    const CredentialStore::Result updated = m_store->update(m_service, account, *data);
    if (updated.outcome == CredentialStore::Outcome::ok)
        return {};
    if (updated.outcome == CredentialStore::Outcome::failed)
        return std::unexpected(keychainError("The keyring could not update your sign-in (%1).", updated.code));
    const CredentialStore::Result added = m_store->add(m_service, account, *data);
    if (added.outcome != CredentialStore::Outcome::ok)
        return std::unexpected(keychainError("The keyring could not save your sign-in (%1).", added.code));
    return {};
}

std::expected<AccountReplica, AppError> CloudStorage::readReplica(const std::optional<QUuid> &user)
{
    const QString path = replicaPath(user);
    if (!QFileInfo::exists(path))
        return AccountReplica {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(AppError {QStringLiteral("Could not read %1: %2").arg(path, file.errorString())});
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(AppError {QStringLiteral("Could not read %1: %2").arg(path, file.errorString())});
    auto json = parseJson(bytes);
    if (!json)
        return std::unexpected(AppError {json.error().description()});
    auto replica = AccountReplica::fromJson(*json);
    if (!replica)
        return std::unexpected(AppError {replica.error().description()});
    return std::move(*replica);
}

std::expected<void, AppError> CloudStorage::saveReplica(const AccountReplica &replica, const std::optional<QUuid> &user)
{
    const QString path = replicaPath(user);
    if (auto folder = ensurePrivateDirectory(QFileInfo(path).path()); !folder)
        return std::unexpected(AppError {folder.error()});
    const auto bytes = encodeJson(replica.toJson());
    if (!bytes)
        return std::unexpected(AppError {bytes.error().description()});
    if (auto written = writePrivateFileAtomically(path, *bytes); !written)
        return std::unexpected(AppError {written.error()});
    return {};
}

} // namespace brivane
