#pragma once

#include "platform/credentials/CredentialStore.h"

namespace brivane {

// Items in the desktop's Secret Service through QtKeychain. The plain-text fallback
// stays off: without a reachable Secret Service every call fails with QtKeychain's code.
class SecretServiceCredentialStore final : public CredentialStore
{
public:
    // A call that has not finished after this long fails as QtKeychain's OtherError.
    static constexpr int guardTimeoutMs = 60'000;

    [[nodiscard]] Lookup read(const QString &service, const QString &account) override;
    [[nodiscard]] Result update(const QString &service, const QString &account, const QByteArray &data) override;
    [[nodiscard]] Result add(const QString &service, const QString &account, const QByteArray &data) override;
    [[nodiscard]] Result remove(const QString &service, const QString &account) override;
};

} // namespace brivane
