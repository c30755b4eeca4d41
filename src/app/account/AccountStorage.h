#pragma once

#include "app/account/AppError.h"
#include "app/account/CloudCredential.h"
#include "core/sync/AccountReplica.h"

#include <QCoroTask>
#include <QUuid>

#include <expected>
#include <optional>

namespace brivane {

// Where an account keeps its signed-in credential and each owner's replica between
// launches. Nothing is kept in memory. The credential calls are awaited: the credential
// store answers over inter-process calls, and no nested event loop may wait for them.
// The replica calls are synchronous and may run on any thread, one at a time.
class AccountStorage
{
public:
    virtual ~AccountStorage() = default;

    // The stored credential, or absent when there is none.
    [[nodiscard]] virtual QCoro::Task<std::expected<std::optional<CloudCredential>, AppError>> readCredential() = 0;
    // Stores the credential; absent removes it.
    [[nodiscard]] virtual QCoro::Task<std::expected<void, AppError>> saveCredential(
        std::optional<CloudCredential> credential)
        = 0;
    // The owner's replica (absent user: the guest), or an empty replica when it has no file.
    [[nodiscard]] virtual std::expected<AccountReplica, AppError> readReplica(const std::optional<QUuid> &user) = 0;
    [[nodiscard]] virtual std::expected<void, AppError> saveReplica(
        const AccountReplica &replica, const std::optional<QUuid> &user)
        = 0;
};

} // namespace brivane
