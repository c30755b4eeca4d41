#pragma once

#include "app/account/AppError.h"
#include "app/account/CloudCredential.h"
#include "core/sync/AccountReplica.h"

#include <QUuid>

#include <expected>
#include <optional>

namespace brivane {

// Where an account keeps its signed-in credential and each owner's replica between
// launches. Every call is synchronous and keeps nothing in memory.
class AccountStorage
{
public:
    virtual ~AccountStorage() = default;

    // The stored credential, or absent when there is none.
    [[nodiscard]] virtual std::expected<std::optional<CloudCredential>, AppError> readCredential() = 0;
    // Stores the credential; absent removes it.
    [[nodiscard]] virtual std::expected<void, AppError> saveCredential(const std::optional<CloudCredential> &credential)
        = 0;
    // The owner's replica (absent user: the guest), or an empty replica when it has no file.
    [[nodiscard]] virtual std::expected<AccountReplica, AppError> readReplica(const std::optional<QUuid> &user) = 0;
    [[nodiscard]] virtual std::expected<void, AppError> saveReplica(
        const AccountReplica &replica, const std::optional<QUuid> &user)
        = 0;
};

} // namespace brivane
