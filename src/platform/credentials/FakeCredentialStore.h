#pragma once

#include "platform/credentials/CredentialStore.h"

#include <QHash>
#include <QPair>
#include <QStringList>

#include <optional>

namespace brivane {

// An in-memory credential store for tests. Each operation can be scripted to fail with a
// code; every call is recorded as "read", "update", "add" or "remove".
class FakeCredentialStore final : public CredentialStore
{
public:
    [[nodiscard]] Lookup read(const QString &service, const QString &account) override;
    [[nodiscard]] Result update(const QString &service, const QString &account, const QByteArray &data) override;
    [[nodiscard]] Result add(const QString &service, const QString &account, const QByteArray &data) override;
    [[nodiscard]] Result remove(const QString &service, const QString &account) override;

    [[nodiscard]] std::optional<QByteArray> item(const QString &service, const QString &account) const;
    void setItem(const QString &service, const QString &account, const QByteArray &data);

    // Scripted failures: the operation fails with the code until cleared.
    std::optional<int> failRead;
    std::optional<int> failUpdate;
    std::optional<int> failAdd;
    std::optional<int> failRemove;

    QStringList calls;

private:
    QHash<QPair<QString, QString>, QByteArray> m_items;
};

} // namespace brivane
