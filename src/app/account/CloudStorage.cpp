/*
 * Keeps the credential as one item in a system credential store and each owner's replica as a JSON
 * file under the application data folder. The credential calls are coroutines. Each copies the
 * shared store pointer before awaiting, so the store stays alive across the wait whatever happens
 * to this object. The replica calls are synchronous. Reading tells a missing item (no credential)
 * apart from a failed lookup or empty data (an error). Saving with no credential removes the item;
 * saving with one tries an update first and falls back to an add.
 */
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
    // The %1 in the text is replaced by the store's numeric code; for example, code 5 gives
    // "...keyring (5)...".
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

QCoro::Task<std::expected<std::optional<CloudCredential>, AppError>> CloudStorage::readCredential()
{
    // Both stay alive across the wait, whatever happens to this object meanwhile.
    const std::shared_ptr<CredentialStore> store = m_store;
    // The item is found by the service name together with the fixed account name
    // credentialAccount.
    auto reading = store->read(m_service, QString::fromUtf16(credentialAccount));
    const CredentialStore::Lookup lookup = co_await std::move(reading);
    // A missing item counts as success with an empty optional, so the caller can tell "nothing
    // stored" apart from a keyring failure.
    if (lookup.outcome == CredentialStore::Outcome::missing)
        co_return std::optional<CloudCredential> {};
    if (lookup.outcome == CredentialStore::Outcome::failed || lookup.data.isEmpty()) {
        // Empty data from a successful lookup is treated as a failure but carries code 0, because
        // the store reported no code of its own.
        const int code = lookup.outcome == CredentialStore::Outcome::failed ? lookup.code : 0;
        co_return std::unexpected(
            keychainError("Could not read your sign-in from the keyring (%1). Unlock your computer and retry.", code));
    }
    // Data that does not parse, or does not decode as a credential, is reported with the JSON
    // error's own description instead of a keyring text.
    auto json = parseJson(lookup.data);
    if (!json)
        co_return std::unexpected(AppError {json.error().description()});
    auto credential = CloudCredential::fromJson(*json);
    if (!credential)
        co_return std::unexpected(AppError {credential.error().description()});
    co_return std::optional<CloudCredential>(std::move(*credential));
}

QCoro::Task<std::expected<void, AppError>> CloudStorage::saveCredential(std::optional<CloudCredential> credential)
{
    const std::shared_ptr<CredentialStore> store = m_store;
    // The service and account names are copied into locals so the coroutine holds its own values
    // across the awaits below.
    const QString service = m_service;
    const QString account = QString::fromUtf16(credentialAccount);
    if (!credential) {
        auto removing = store->remove(service, account);
        const CredentialStore::Result removed = co_await std::move(removing);
        // Only a failed outcome is an error, so removing an item that is already missing still
        // counts as success.
        if (removed.outcome == CredentialStore::Outcome::failed)
            co_return std::unexpected(keychainError("The keyring could not remove your sign-in (%1).", removed.code));
        co_return std::expected<void, AppError> {};
    }

    const auto data = encodeJson(credential->toJson());
    if (!data)
        co_return std::unexpected(AppError {data.error().description()});
    auto updating = store->update(service, account, *data);
    const CredentialStore::Result updated = co_await std::move(updating);
    if (updated.outcome == CredentialStore::Outcome::ok)
        co_return std::expected<void, AppError> {};
    // An ok update ends here and a failed one is an error; any other outcome falls through to
    // adding the item as new.
    if (updated.outcome == CredentialStore::Outcome::failed)
        co_return std::unexpected(keychainError("The keyring could not update your sign-in (%1).", updated.code));
    auto adding = store->add(service, account, *data);
    const CredentialStore::Result added = co_await std::move(adding);
    // The add is the last attempt, and any outcome other than ok becomes an error.
    if (added.outcome != CredentialStore::Outcome::ok)
        co_return std::unexpected(keychainError("The keyring could not save your sign-in (%1).", added.code));
    co_return std::expected<void, AppError> {};
}

std::expected<AccountReplica, AppError> CloudStorage::readReplica(const std::optional<QUuid> &user)
{
    const QString path = replicaPath(user);
    // With no file for this owner, a default replica is returned, so an owner starts empty; a file
    // that exists but is unreadable or undecodable is an error.
    if (!QFileInfo::exists(path))
        return AccountReplica {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(AppError {QStringLiteral("Could not read %1: %2").arg(path, file.errorString())});
    const QByteArray bytes = file.readAll();
    // readAll can stop early on an I/O error, so the device error is checked after the read and
    // not only the open.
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
    // The owner's folder is created through ensurePrivateDirectory before the file is written,
    // because a new owner has no folder yet.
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
