#pragma once

#include "platform/credentials/CredentialStore.h"

namespace brivane {

// Items in the desktop's Secret Service through QtKeychain. The plain-text fallback
// stays off: without a reachable Secret Service every call fails with QtKeychain's code.
// Each job runs on the caller's event loop and is awaited, never waited for in a loop
// of its own.
class SecretServiceCredentialStore final : public CredentialStore
{
public:
    // A call that has not finished after this long fails as QtKeychain's OtherError.
    static constexpr int guardTimeoutMs = 60'000;

    [[nodiscard]] QCoro::Task<Lookup> read(QString service, QString account) override;
    [[nodiscard]] QCoro::Task<Result> update(QString service, QString account, QByteArray data) override;
    [[nodiscard]] QCoro::Task<Result> add(QString service, QString account, QByteArray data) override;
    [[nodiscard]] QCoro::Task<Result> remove(QString service, QString account) override;
};

} // namespace brivane
